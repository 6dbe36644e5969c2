#include "Page.h"

#include "ContentReader.h"
#include "Document.h"

#include <QDebug>

#include <algorithm>

Page::Page(const Document* document, int id, const ST_Loc& baseLoc)
    : m_document(document), m_id(id), m_baseLoc(baseLoc)
{
}

Page::~Page() = default;

int Page::getID() const
{
    return m_id;
}

ST_Loc Page::getBaseLoc() const
{
    return m_baseLoc;
}

const CT_PageArea* Page::getArea() const
{
    const PageContent& page = content();
    return page.area ? &*page.area : nullptr;
}

QList<const CT_PageBlock*> Page::getLayers() const
{
    QList<const CT_PageBlock*> behind;
    QList<const CT_PageBlock*> front;
    for (const PageContent::TemplateRef& ref : content().templates) {
        const Page* tpl = m_document->getTemplatePage(ref.templateId);
        if (!tpl || tpl == this) {
            qWarning() << "Page::getLayers" << "page" << m_id << "names an unknown template" << ref.templateId;
            continue;
        }
        const QString zOrder = ref.zOrder.isEmpty() ? m_document->getTemplateZOrder(ref.templateId) : ref.zOrder;
        (zOrder == QLatin1String("Foreground") ? front : behind) += tpl->ownLayers();
    }
    return behind + ownLayers() + front;
}

QList<ST_Loc> Page::getResourceFiles() const
{
    return content().resourceFiles;
}

QList<ST_Loc> Page::getAnnotationFiles() const
{
    return m_annotationFiles;
}

QList<const CT_Annot*> Page::getAnnotations() const
{
    QList<const CT_Annot*> annotations;
    for (const auto& annot : content().annotations)
        annotations.append(annot.get());
    return annotations;
}

void Page::addAnnotationFile(const ST_Loc& loc)
{
    const auto named = [&loc](const ST_Loc& file) { return file.getPath() == loc.getPath(); };
    if (std::none_of(m_annotationFiles.cbegin(), m_annotationFiles.cend(), named))
        m_annotationFiles.append(loc);
}

QString Page::getError() const
{
    return content().error;
}

QList<const CT_PageBlock*> Page::ownLayers() const
{
    QList<const CT_PageBlock*> layers;
    for (const auto& layer : content().layers)
        layers.append(layer.get());
    return layers;
}

const PageContent& Page::content() const
{
    std::call_once(m_loaded, [this] {
        const ContentReader reader(m_document->getRootPath(), m_document->getIdTable(), m_document->getParts());
        m_content = std::make_unique<PageContent>(reader.read(m_baseLoc));
        if (!m_content->error.isEmpty())
            qWarning() << "Page::content" << m_content->error;
        for (const ST_Loc& file : qAsConst(m_annotationFiles)) {
            QString error;
            if (!reader.readAnnotations(file, &m_content->annotations, &error))
                qWarning() << "Page::content" << "page" << m_id << "draws no annotations of" << file.getLoc() << error;
        }
    });
    return *m_content;
}
