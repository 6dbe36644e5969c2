/*
 * Parses a page's content file and its annotation files lazily and shares the result. read()
 * returns the kept copy, else a copy someone still holds, else parses anew; m_held tracks the
 * latest copy and m_kept pins it. The first parse also copies the area, resource files, template
 * references and error into fields that never change afterwards. m_kept, m_held and those fields
 * are touched under m_lock; read() expects its caller to hold it.
 */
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
    informed();
    // The pointer into m_area stays valid for the page's life, since the field is set once.
    return m_area ? &*m_area : nullptr;
}

QList<const CT_PageBlock*> Page::getLayers() const
{
    QList<const CT_PageBlock*> behind;
    QList<const CT_PageBlock*> front;
    informed();
    // An unknown or self-referencing template is skipped. Any zOrder but "Foreground" goes behind,
    // so refs T1 (Background) and T2 (Foreground) give T1's layers, then the page's, then T2's.
    for (const PageContent::TemplateRef& ref : qAsConst(m_templates)) {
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
    informed();
    return m_resourceFiles;
}

QList<ST_Loc> Page::getAnnotationFiles() const
{
    return m_annotationFiles;
}

QList<const CT_Annot*> Page::getAnnotations() const
{
    QList<const CT_Annot*> annotations;
    // The pointers live only while the content is kept or held.
    for (const auto& annot : content().annotations)
        annotations.append(annot.get());
    return annotations;
}

void Page::addAnnotationFile(const ST_Loc& loc)
{
    // Duplicates are judged by resolved path, not by the text of the location.
    const auto named = [&loc](const ST_Loc& file) { return file.getPath() == loc.getPath(); };
    if (std::none_of(m_annotationFiles.cbegin(), m_annotationFiles.cend(), named))
        m_annotationFiles.append(loc);
}

QString Page::getError() const
{
    informed();
    return m_error;
}

std::shared_ptr<const PageContent> Page::hold() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return read();
}

void Page::releaseContent() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_kept.reset();
}

bool Page::hasContent() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_kept || !m_held.expired();
}

QList<const CT_PageBlock*> Page::ownLayers() const
{
    QList<const CT_PageBlock*> layers;
    for (const auto& layer : content().layers)
        layers.append(layer.get());
    return layers;
}

void Page::informed() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // The first informational call also keeps the content, layers included, until releaseContent.
    if (!m_informed)
        m_kept = read();
}

const PageContent& Page::content() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    std::shared_ptr<const PageContent> content = read();
    // Nobody else holds it: the page keeps it.
    if (m_held.use_count() == 1)
        m_kept = content;
    return *content;
}

std::shared_ptr<const PageContent> Page::read() const
{
    if (m_kept)
        return m_kept;
    if (std::shared_ptr<const PageContent> held = m_held.lock())
        return held;
    // A reader is built for each read; parse failures land in content->error instead of stopping
    // the read.
    const ContentReader reader(m_document->getRootPath(), m_document->getIdTable(), m_document->getParts());
    auto content = std::make_shared<PageContent>(reader.read(m_baseLoc));
    for (const ST_Loc& file : qAsConst(m_annotationFiles)) {
        QString error;
        // Warnings are given only on the first read, so rereads after a release stay quiet.
        if (!reader.readAnnotations(file, &content->annotations, &error) && !m_informed)
            qWarning() << "Page::content" << "page" << m_id << "draws no annotations of" << file.getLoc() << error;
    }
    // Later rereads never replace the information taken here, even if the file reads differently.
    if (!m_informed) {
        if (!content->error.isEmpty())
            qWarning() << "Page::content" << content->error;
        m_area = content->area;
        m_resourceFiles = content->resourceFiles;
        m_templates = content->templates;
        m_error = content->error;
        m_informed = true;
    }
    m_held = content;
    return content;
}
