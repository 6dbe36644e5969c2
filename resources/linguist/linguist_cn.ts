<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DocDataDelegate</name>
    <message>
        <source>The PIN does not open the certificate file.</source>
        <translation>PIN码无法打开证书文件。</translation>
    </message>
    <message>
        <source>The seal expired on %1.</source>
        <translation>印章已于%1过期。</translation>
    </message>
    <message>
        <source>The seal is valid only from %1.</source>
        <translation>印章自%1起才有效。</translation>
    </message>
    <message>
        <source>The signing certificate expired on %1.</source>
        <translation>签名证书已于%1过期。</translation>
    </message>
    <message>
        <source>The signing certificate is valid only from %1.</source>
        <translation>签名证书自%1起才有效。</translation>
    </message>
    <message>
        <source>The signing certificate&apos;s key is not an SM2 key: it cannot make a seal signature.</source>
        <translation>签名证书的密钥不是SM2密钥，无法生成电子签章。</translation>
    </message>
    <message>
        <source>The seal is too large to sign a PDF: its signature would need more than %1 KB.</source>
        <translation>印章过大，无法签署PDF：其签章数据将超过%1 KB。</translation>
    </message>
</context>
<context>
    <name>PassageMainWindow</name>
    <message>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Insert seal</source>
        <translation>盖章</translation>
    </message>
    <message>
        <source>Seal setting</source>
        <translation>签章设置</translation>
    </message>
    <message>
        <source>Software update</source>
        <translation>软件升级</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Version update</source>
        <translation>软件升级</translation>
    </message>
    <message>
        <source>No new version detected</source>
        <translation>未检测到新版本</translation>
    </message>
    <message>
        <source>No update server is set</source>
        <translation>未设置升级服务器，未检查新版本</translation>
    </message>
    <message>
        <source>Choose an ofd/pdf document file!</source>
        <translation>请选择OFD/PDF文档！</translation>
    </message>
    <message>
        <source>OFD/PDF files(*.ofd *.pdf)</source>
        <translation>OFD/PDF 文件(*.ofd *.pdf)</translation>
    </message>
</context>
<context>
    <name>RdAboutDialog</name>
    <message>
        <source>&lt;p style=&quot;color:rgb(120, 120, 120);font-size:14px;&quot;&gt;Reader &lt;b style=&quot;color:rgb(59, 183, 120);font-size:16px;&quot;&gt;%1&lt;/b&gt;&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;color:rgb(120, 120, 120);font-size:14px;&quot;&gt;岚签助手 &lt;b style=&quot;color:rgb(59, 183, 120);font-size:16px;&quot;&gt;%1&lt;/b&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 Lumvard. All rights reserved.</source>
        <translation>版权所有 (C) 2026 岚签 Lumvard。保留所有权利。</translation>
    </message>
</context>
<context>
    <name>RdAddSignature</name>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Signature Verify</source>
        <translation>签名验证</translation>
    </message>
</context>
<context>
    <name>RdAttributeDialog</name>
    <message>
        <source>Online certificate checks were skipped: the time for them ran out.</source>
        <translation>已跳过在线证书检查：检查时间已用完。</translation>
    </message>
</context>
<context>
    <name>RdCenterWidget</name>
    <message>
        <source>%1. %2 more signatures were not checked.</source>
        <translation>%1。另有 %2 个签名未验证。</translation>
    </message>
    <message>
        <source>A document encrypted for a certificate cannot be signed.</source>
        <translation>为证书加密的文档不能签名。</translation>
    </message>
    <message>
        <source>This document is unsigned and the publisher is unknown</source>
        <translation>此文档未签名，发布者未知</translation>
    </message>
    <message>
        <source>Signatures are being checked</source>
        <translation>正在验证签名</translation>
    </message>
    <message>
        <source>The signatures of this document could not be verified</source>
        <translation>无法验证此文档的签名</translation>
    </message>
    <message>
        <source>The document is still being loaded and checked. Sign it when its signatures have been checked.</source>
        <translation>文档仍在加载和验证，请在签名验证完成后再签章。</translation>
    </message>
    <message>
        <source>Signed and all signatures are valid</source>
        <translation>已签名且所有签名都有效</translation>
    </message>
    <message>
        <source>At least one signature is invalid</source>
        <translation>至少一个签名是无效</translation>
    </message>
    <message>
        <source>At least one seal is invalid</source>
        <translation>至少一个印章无效</translation>
    </message>
    <message>
        <source>The signer's identity of at least one signature could not be verified</source>
        <translation>至少一个签名的签名者身份无法验证</translation>
    </message>
    <message>
        <source>Placing the seal: click on the page where it goes, right-click to cancel</source>
        <translation>正在盖章：请在页面上单击盖章位置，右键单击取消</translation>
    </message>
    <message>
        <source>The printer could not be started.</source>
        <translation>无法启动打印机。</translation>
    </message>
    <message>
        <source>Show Signature</source>
        <comment>查看签名</comment>
        <translation>查看签名</translation>
    </message>
</context>
<context>
    <name>RdCertificateDialog</name>
    <message>
        <source>Ok</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Common</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Issued to</source>
        <translation>颁发给</translation>
    </message>
    <message>
        <source>Issuer</source>
        <translation>颁发者</translation>
    </message>
    <message>
        <source>Expiration date</source>
        <translation>有效期</translation>
    </message>
    <message>
        <source>Fingerprint</source>
        <translation>指纹</translation>
    </message>
    <message>
        <source>Structure</source>
        <translation>证书结构</translation>
    </message>
    <message>
        <source>Field value</source>
        <translation>字段值</translation>
    </message>
    <message>
        <source>Server auth</source>
        <translation>服务器身份认证</translation>
    </message>
    <message>
        <source>Client auth</source>
        <translation>客户端身份认证</translation>
    </message>
    <message>
        <source>Code sign</source>
        <translation>代码签名</translation>
    </message>
    <message>
        <source>Secure email</source>
        <translation>安全电子邮件</translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>OCSP sign</source>
        <translation>OCSP签名</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>证书</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Certificate algorithm</source>
        <translation>证书签名算法</translation>
    </message>
    <message>
        <source>User</source>
        <translation>使用者</translation>
    </message>
    <message>
        <source>Effective date</source>
        <translation>生效时间</translation>
    </message>
    <message>
        <source>Expire date</source>
        <translation>过期时间</translation>
    </message>
    <message>
        <source>User public key algorithm</source>
        <translation>使用者公钥算法</translation>
    </message>
    <message>
        <source>User public key</source>
        <translation>使用者公钥</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>证书秘钥用法</translation>
    </message>
    <message>
        <source>Extended key usage</source>
        <translation>扩展密钥用法</translation>
    </message>
    <message>
        <source>Certificate basic constraints</source>
        <translation>证书基本约束</translation>
    </message>
    <message>
        <source>User Identifier</source>
        <translation>使用者秘钥标识符</translation>
    </message>
    <message>
        <source>Issuer Identifier</source>
        <translation>颁发机构秘钥标识符</translation>
    </message>
    <message>
        <source>Issuer information access</source>
        <translation>颁发机构信息访问</translation>
    </message>
    <message>
        <source>CRL</source>
        <translation>CRL分发点</translation>
    </message>
    <message>
        <source>Certificate strategy</source>
        <translation>证书策略</translation>
    </message>
    <message>
        <source>Certificate value</source>
        <translation>证书签名值</translation>
    </message>
    <message>
        <source>The identity of the signer is unknown</source>
        <translation>签名者的身份未知</translation>
    </message>
    <message>
        <source>Signer's identity is valid</source>
        <translation>签名者的身份有效</translation>
    </message>
    <message>
        <source>common name</source>
        <translation>通用名</translation>
    </message>
    <message>
        <source>organization</source>
        <translation>组织</translation>
    </message>
    <message>
        <source>Organizational Unit</source>
        <translation>组织单位</translation>
    </message>
    <message>
        <source>serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Issue date</source>
        <translation>颁发日期</translation>
    </message>
    <message>
        <source>deadline</source>
        <translation>截止日期</translation>
    </message>
    <message>
        <source>SM3 Fingerprint</source>
        <translation>SM3指纹</translation>
    </message>
    <message>
        <source>SHA-1 Fingerprint</source>
        <translation>SHA-1指纹</translation>
    </message>
    <message>
        <source>Certificate information</source>
        <translation>证书信息</translation>
    </message>
    <message>
        <source>cer files(*.cer)</source>
        <translation>cer 证书文件(*.cer)</translation>
    </message>
    <message>
        <source>The certificate could not be saved.</source>
        <translation>证书保存失败。</translation>
    </message>
</context>
<context>
    <name>RdFeedBackDialog</name>
    <message>
        <source>Feedback</source>
        <translation>意见反馈</translation>
    </message>
    <message>
        <source>Feedback type:</source>
        <translation>反馈类型：</translation>
    </message>
    <message>
        <source>Bug</source>
        <translation>问题</translation>
    </message>
    <message>
        <source>Suggest</source>
        <translation>建议</translation>
    </message>
    <message>
        <source>Please describe in detail the problems and phenomena you encountered, which will help us quickly locate and solve the problems. How did this problem arise? What is the phenomenon?</source>
        <comment>请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象</comment>
        <translation>请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象</translation>
    </message>
    <message>
        <source>Contact information</source>
        <translation>联系方式</translation>
    </message>
    <message>
        <source>You can get QQ, email or phone if you leave, so that we can contact you</source>
        <translation>留下您的QQ、邮箱或电话，方便我们联系您</translation>
    </message>
    <message>
        <source>Commit</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>Forum &gt;&gt;</source>
        <translation>论坛 &gt;&gt;</translation>
    </message>
</context>
<context>
    <name>RdLeftToolWidget</name>
    <message>
        <source>Thumbnail</source>
        <translation>缩略图</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Signed by %1</source>
        <translation>由%1签名</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>原因：%1</translation>
    </message>
    <message>
        <source>Unsigned signature field %1</source>
        <translation>未签名的签名域 %1</translation>
    </message>
    <message>
        <source>Signature details</source>
        <translation>签名的详细信息</translation>
    </message>
    <message>
        <source>Last inspection time %1</source>
        <translation>上一次检查时间：%1</translation>
    </message>
    <message>
        <source>Area:S%1 is on the %2 page</source>
        <translation>域：S%1位于第%2页</translation>
    </message>
    <message>
        <source>The document has been changed since it was signed</source>
        <translation>文档签名后已被更改</translation>
    </message>
    <message>
        <source>The document has not been modified since this signature was applied</source>
        <translation>文档自验证后未被更改</translation>
    </message>
    <message>
        <source>Signer's identity has not been verified</source>
        <translation>签名者的身份尚未被验证</translation>
    </message>
    <message>
        <source>Signer's identity has not been verified: %1</source>
        <translation>签名者的身份尚未被验证：%1</translation>
    </message>
    <message>
        <source>Signer's identity is valid</source>
        <translation>签名者的身份有效</translation>
    </message>
    <message>
        <source>unknown signer</source>
        <translation>未知签名者</translation>
    </message>
    <message>
        <source>Signer time comes from the clock on the signer's local computer</source>
        <translation>签名时间来自签名者本地计算机上的时钟</translation>
    </message>
    <message>
        <source>Certificate details</source>
        <translation>证书详细信息</translation>
    </message>
</context>
<context>
    <name>RdSealVerdict</name>
    <message>
        <source>the file is damaged, so changes after signing cannot be judged</source>
        <translation>文件已损坏，无法判断签名后的更改</translation>
    </message>
    <message>
        <source>adbe.pkcs7.sha1 signatures are not supported</source>
        <translation>不支持 adbe.pkcs7.sha1 类型的签名</translation>
    </message>
    <message>
        <source>the signature or the updates after it could not be read</source>
        <translation>无法读取签名或签名后的更新</translation>
    </message>
    <message>
        <source>the signature could not be checked</source>
        <translation>无法检查此签名</translation>
    </message>
    <message>
        <source>the signer's certificate is not in the signature</source>
        <translation>签名中没有签名者证书</translation>
    </message>
    <message>
        <source>the signature algorithm is not supported</source>
        <translation>不支持此签名算法</translation>
    </message>
    <message>
        <source>the digest algorithm is not supported</source>
        <translation>不支持此摘要算法</translation>
    </message>
    <message>
        <source>the signed bytes could not be digested</source>
        <translation>无法计算签名内容的摘要</translation>
    </message>
    <message>
        <source>the signature data cannot be decoded</source>
        <translation>无法解码签名数据</translation>
    </message>
    <message>
        <source>the signer is not authorised by the seal</source>
        <translation>签名者未获印章授权</translation>
    </message>
    <message>
        <source>the seal is not valid</source>
        <translation>印章无效</translation>
    </message>
    <message>
        <source>the time stamp is not trusted</source>
        <translation>时间戳不受信任</translation>
    </message>
    <message>
        <source>the signer's certificate was not valid at the signing time</source>
        <translation>签名时签名者证书不在有效期内</translation>
    </message>
    <message>
        <source>the signer's certificate is revoked</source>
        <translation>签名者证书已被吊销</translation>
    </message>
    <message>
        <source>the seal is not authentic: its maker's signature does not verify</source>
        <translation>印章不真实：制章者的签名验证失败</translation>
    </message>
    <message>
        <source>the seal was not valid at the signing time</source>
        <translation>签章时印章不在有效期内</translation>
    </message>
    <message>
        <source>the seal has expired</source>
        <translation>印章已过有效期</translation>
    </message>
    <message>
        <source>the seal's maker is not trusted</source>
        <translation>印章制作者不受信任</translation>
    </message>
    <message>
        <source>the seal's data does not conform to its format</source>
        <translation>印章数据不符合格式要求</translation>
    </message>
    <message>
        <source>the seal maker's certificate was not valid when the seal was made</source>
        <translation>制章时制章者证书不在有效期内</translation>
    </message>
    <message>
        <source>entries of different types name one Signature.xml</source>
        <translation>不同类型的签名条目指向同一个 Signature.xml</translation>
    </message>
    <message>
        <source>no signature value found</source>
        <translation>未找到签名值</translation>
    </message>
    <message>
        <source>unknown digest method %1</source>
        <translation>未知的摘要算法 %1</translation>
    </message>
    <message>
        <source>the signature list is not a signature list</source>
        <translation>签名列表文件不是有效的签名列表</translation>
    </message>
    <message>
        <source>the seal does not protect the document shown</source>
        <translation>印章未保护所显示的文档</translation>
    </message>
    <message>
        <source>the seal does not protect the page it stands on</source>
        <translation>印章未保护其所在的页面</translation>
    </message>
    <message>
        <source>unsupported digest algorithm</source>
        <translation>不支持此摘要算法</translation>
    </message>
    <message>
        <source>no signer certificate</source>
        <translation>没有签名者证书</translation>
    </message>
    <message>
        <source>unsupported signature algorithm</source>
        <translation>不支持此签名算法</translation>
    </message>
    <message>
        <source>a bare signature value without the signer's certificate</source>
        <translation>只有签名值，没有签名者证书</translation>
    </message>
    <message>
        <source>the signature value is not a signed-data structure</source>
        <translation>签名值不是签名数据结构</translation>
    </message>
    <message>
        <source>the signature covers other data than Signature.xml</source>
        <translation>签名保护的不是 Signature.xml 的内容</translation>
    </message>
    <message>
        <source>the signed data has no signer</source>
        <translation>签名数据中没有签名者</translation>
    </message>
    <message>
        <source>the signer's certificate has expired</source>
        <translation>签名者证书已过期</translation>
    </message>
    <message>
        <source>the signer's certificate is not yet valid</source>
        <translation>签名者证书尚未生效</translation>
    </message>
    <message>
        <source>whether the signer's certificate is revoked is unknown</source>
        <translation>无法确定签名者证书是否已被吊销</translation>
    </message>
    <message>
        <source>the signer's certificate was not checked</source>
        <translation>签名者证书未经检查</translation>
    </message>
    <message>
        <source>online certificate checks were skipped</source>
        <translation>已跳过在线证书检查，吊销状态未知</translation>
    </message>
    <message>
        <source>the signer's certificate is not trusted</source>
        <translation>签名者证书不受信任</translation>
    </message>
    <message>
        <source>Valid verified document</source>
        <translation>有效的已验证文档</translation>
    </message>
    <message>
        <source>Invalid signaturet</source>
        <translation>签名无效</translation>
    </message>
    <message>
        <source>The signature is valid, but the signer's identity could not be verified</source>
        <translation>签名有效，但签名者身份未能验证</translation>
    </message>
    <message>
        <source>The signature could not be verified</source>
        <translation>无法验证此签名</translation>
    </message>
    <message>
        <source>Unsigned signature field</source>
        <translation>未签名的签名域</translation>
    </message>
    <message>
        <source>Invalid seal</source>
        <translation>印章无效</translation>
    </message>
    <message>
        <source>the document has been changed since it was signed</source>
        <translation>文档签名后已被更改</translation>
    </message>
    <message>
        <source>Validation data was added after signing</source>
        <translation>签名后添加了验证数据</translation>
    </message>
    <message>
        <source>A form was filled in after signing</source>
        <translation>签名后填写了表单</translation>
    </message>
    <message>
        <source>Annotations were added after signing</source>
        <translation>签名后添加了批注</translation>
    </message>
</context>
<context>
    <name>RdProgressWidget</name>
    <message>
        <source>File is loading</source>
        <translation>文件正在加载</translation>
    </message>
</context>
<context>
    <name>RdSignTipsWidget</name>
    <message>
        <source>Show Signature</source>
        <comment>查看签名</comment>
        <translation>查看签名</translation>
    </message>
</context>
<context>
    <name>RdSignaturePage</name>
    <message>
        <source>Skip to signature field</source>
        <translation>跳至签名域</translation>
    </message>
    <message>
        <source>Verify signature</source>
        <translation>验证签名</translation>
    </message>
    <message>
        <source>View signature properties</source>
        <translation>查看签名属性</translation>
    </message>
</context>
<context>
    <name>RdSignatureWidget</name>
    <message>
        <source>Certificate:</source>
        <translation>证书：</translation>
    </message>
    <message>
        <source>Stamp:</source>
        <translation>图章：</translation>
    </message>
</context>
<context>
    <name>RdVersionUpdateDialog</name>
    <message>
        <source>This is the latest version</source>
        <translation>当前已是最新版本</translation>
    </message>
    <message>
        <source>Latest version:</source>
        <translation>最新版本:</translation>
    </message>
    <message>
        <source>Current version: %1</source>
        <translation>当前版本:%1</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>关闭</comment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Latest version: %1</source>
        <translation>最新版本:%1</translation>
    </message>
    <message>
        <source>New version</source>
        <comment>有新版本了</comment>
        <translation>有新版本了</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>The installer was downloaded to: %1</source>
        <translation>安装程序已下载到：%1</translation>
    </message>
    <message>
        <source>The update was not downloaded over a verified HTTPS connection, so it cannot be installed.</source>
        <translation>更新未通过经过验证的 HTTPS 连接下载，无法安装。</translation>
    </message>
    <message>
        <source>The downloaded installer does not match the checksum in the update information, so it cannot be installed.</source>
        <translation>下载的安装程序与更新信息中的校验值不符，无法安装。</translation>
    </message>
    <message>
        <source>The downloaded installer is no longer there.</source>
        <translation>下载的安装程序已不存在。</translation>
    </message>
    <message>
        <source>The installer could not be started.</source>
        <translation>无法启动安装程序。</translation>
    </message>
</context>
<context>
    <name>RdRecipientKeys</name>
    <message>
        <source>%1 (issuer: %2, serial number: %3)</source>
        <translation>%1（颁发者：%2，序列号：%3）</translation>
    </message>
    <message>
        <source>Issuer: %1, serial number: %2</source>
        <translation>颁发者：%1，序列号：%2</translation>
    </message>
    <message>
        <source>Certificate passphrase</source>
        <translation>证书密码</translation>
    </message>
    <message>
        <source>The document is encrypted for a certificate. Passphrase of %1:</source>
        <translation>此文档已为证书加密。%1 的密码：</translation>
    </message>
    <message>
        <source>Wrong passphrase</source>
        <translation>口令错误</translation>
    </message>
</context>
<context>
    <name>RdPdfRoad</name>
    <message>
        <source>This document is encrypted for a certificate whose private key is not available</source>
        <translation>此文档已为某证书加密，但该证书的私钥不可用</translation>
    </message>
    <message>
        <source>The certificate this document is encrypted for has been revoked</source>
        <translation>此文档加密所用的证书已被吊销</translation>
    </message>
    <message>
        <source>This document is protected by a password</source>
        <translation>此文档受密码保护</translation>
    </message>
    <message>
        <source>The encryption of this document cannot be opened</source>
        <translation>无法打开此文档的加密</translation>
    </message>
</context>
<context>
    <name>RdDocumentRoad</name>
    <message>
        <source>The document %1 has more than %2 pages and is not opened.</source>
        <translation>文档 %1 超过 %2 页，不予打开。</translation>
    </message>
    <message>
        <source>The document %1 could not be opened. It may be missing, damaged or not an OFD or PDF document.</source>
        <translation>无法打开文档 %1。文件可能不存在、已损坏，或不是 OFD 或 PDF 文档。</translation>
    </message>
    <message>
        <source>The file could not be saved: %1</source>
        <translation>文件保存失败：%1</translation>
    </message>
    <message>
        <source>The file could not be saved: %1: %2</source>
        <translation>文件保存失败：%1：%2</translation>
    </message>
    <message>
        <source>Save the passage content as a ofd file</source>
        <translation>将段落内容另存为ofd文件</translation>
    </message>
    <message>
        <source>OFD files(*.ofd)</source>
        <translation>OFD 文件(*.ofd)</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>PDF files(*.pdf)</source>
        <translation>PDF 文件(*.pdf)</translation>
    </message>
    <message>
        <source>%1 was changed by another program after it was opened here. Save the signed document under another name, overwrite the other changes, or cancel?</source>
        <translation>%1 在此打开后已被其他程序修改。要将已签章的文档另存为其他名称、覆盖其他修改，还是取消？</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>另存为...</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>RdUsagePoster</name>
    <message>
        <source>No feedback server is set, so the feedback cannot be sent.</source>
        <translation>未设置反馈服务器，无法发送反馈。</translation>
    </message>
    <message>
        <source>Network error, sending failed</source>
        <translation>网络错误，发送失败</translation>
    </message>
    <message>
        <source>Sent successfully</source>
        <translation>发送成功</translation>
    </message>
</context>
<context>
    <name>RdSealSigning</name>
    <message>
        <source>The PIN is wrong, or the certificate or the seal cannot be read.</source>
        <translation>PIN码错误，或无法读取证书或印章。</translation>
    </message>
    <message>
        <source>The seal has no picture.</source>
        <translation>印章没有图片。</translation>
    </message>
    <message>
        <source>The seal could not be signed into the document.</source>
        <translation>无法将印章签入文档。</translation>
    </message>
</context>
</TS>
