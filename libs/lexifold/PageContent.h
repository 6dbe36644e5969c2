#pragma once

#include "CT_Annot.h"
#include "CT_PageArea.h"
#include "CT_PageBlock.h"
#include "ST_Loc.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What one page (or template page) content file holds.
struct PageContent
{
    struct TemplateRef
    {
        int templateId = 0;
        // "Background" or "Foreground"; empty when the page does not say.
        QString zOrder;
    };

    std::optional<CT_PageArea> area;
    // The page's own resource files (PageRes), in file order.
    QList<ST_Loc> resourceFiles;
    QList<TemplateRef> templates;
    std::vector<std::unique_ptr<CT_PageBlock>> layers;
    // The page's annotations, from its annotation files in list order.
    std::vector<std::unique_ptr<CT_Annot>> annotations;
    // Why the content could not be read; empty when it was.
    QString error;
};
