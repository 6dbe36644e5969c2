/*
 * Tests the seal record type and the certificate detail type: default values, how positions
 * convert from double to int, constructor argument order, that a record only refers to its
 * signed-info object, and that copied details stay independent of each other.
 */
#include "CT_SealData.h"
#include "CertDetailInfo.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>

TEST(SealRecord, DefaultRecord)
{
    const CT_SealData record;
    EXPECT_EQ(record.getSealName(), QStringLiteral("kongkong"));
    EXPECT_TRUE(record.getPicPath().isEmpty());
    EXPECT_EQ(record.getSealX(), 0);
    EXPECT_EQ(record.docFormat, 2);
    EXPECT_EQ(record.getSignedInfo(), nullptr);
    EXPECT_FALSE(record.docModified);
    EXPECT_FALSE(record.hasTsa);
}

TEST(SealRecord, PositionsTruncateTowardZero)
{
    const struct
    {
        const char* name;
        double set;
        int want;
    } kTests[] = {
        {"positive", 12.9, 12},
        {"negative", -3.7, -3},
        {"whole", 7.0, 7},
        {"beyond int", 1e12, 2147483647},
        {"below int", -1e12, -2147483647 - 1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        CT_SealData record;
        // Conversion truncates toward zero and saturates, so 1e12 becomes INT_MAX and -1e12
        // becomes INT_MIN. INT_MIN is written -2147483647 - 1 so that the literal keeps type int.
        record.setSealX(t.set);
        record.setSealY(t.set);
        EXPECT_EQ(record.getSealX(), t.want);
        EXPECT_EQ(record.getSealY(), t.want);
    }
}

TEST(SealRecord, CertificateArgumentsInDeclaredOrder)
{
    // The eighth argument becomes the signing certificate and the ninth the seal certificate.
    const CT_SealData record(QString(), 0, 0, QString(), QString(), QString(), QString(), "A", "B");
    EXPECT_EQ(record.getSignCert(), QByteArray("A"));
    EXPECT_EQ(record.getSealCert(), QByteArray("B"));
}

// The signed-info object belongs to the OFD model: records refer to it and
// never free it (ASan reports a bad free if they did: it lives on the stack).
TEST(SealRecord, SignedInfoIsBorrowed)
{
    int owner[4] = {};
    // A stack array poses as the object, so no record may delete it.
    auto* info = reinterpret_cast<CT_SignedInfo*>(owner);
    auto record = std::make_unique<CT_SealData>();
    record->setSignedInfo(info);
    // Setting null leaves the stored pointer in place, as the next check shows.
    record->setSignedInfo(nullptr);
    EXPECT_EQ(record->getSignedInfo(), info);

    const CT_SealData copy = *record;
    EXPECT_EQ(copy.getSignedInfo(), info);
    // The copy still refers to the same object after the original record is destroyed.
    record.reset();
    EXPECT_EQ(copy.getSignedInfo(), info);
}

TEST(CertDetail, CopiesOwnTheirTexts)
{
    CertDetailInfo detail;
    detail.subjectCommonName = "测试证书";
    detail.extendedKeyUsages[0] = "1.3.6.1.5.5.7.3.4";
    detail.sm3Fingerprint = std::string(64, 'A');

    QList<CertDetailInfo> list;
    list.append(detail);
    list.append(detail);
    // Changing the second copy must not reach the first copy or the source detail.
    list[1].subjectCommonName = "other";

    EXPECT_EQ(list[0].subjectCommonName, "测试证书");
    EXPECT_EQ(list[0].extendedKeyUsages[0], "1.3.6.1.5.5.7.3.4");
    EXPECT_EQ(list[1].subjectCommonName, "other");
    EXPECT_EQ(detail.sm3Fingerprint, list[1].sm3Fingerprint);
}
