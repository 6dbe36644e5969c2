#pragma once

#include "PageContent.h"

#include <QString>

class CT_Annot;
class CT_DrawParam;
class CT_GraphicUnit;
class ID_Table;
class PackageEntries;
class ST_Loc;
class XmlElement;

// Reads a page content file into layers of objects, resolving draw
// parameters through the document's ID table; page resources join the table.
class ContentReader
{
public:
    // Parts the content names are found in parts, when given, as ST_Loc says.
    ContentReader(const QString& root, ID_Table* table, const PackageEntries* parts = nullptr);

    PageContent read(const ST_Loc& loc) const;
    // Appends the annotations of a PageAnnot file; false with a message
    // when it cannot be read.
    bool readAnnotations(const ST_Loc& loc, std::vector<std::unique_ptr<CT_Annot>>* annotations,
                         QString* error) const;

private:
    std::unique_ptr<CT_PageBlock> readBlock(const XmlElement& element, int drawParam) const;
    void readUnit(const XmlElement& element, int blockDrawParam, CT_GraphicUnit* unit) const;
    std::unique_ptr<CT_Path> readPath(const XmlElement& element, int drawParam) const;
    std::unique_ptr<CT_Text> readText(const XmlElement& element, int drawParam) const;
    template <class T>
    void readColors(const XmlElement& element, T* unit) const;
    std::unique_ptr<CT_Image> readImage(const XmlElement& element, int drawParam) const;
    // The draw parameters in effect for id: it and those it inherits from.
    QList<const CT_DrawParam*> drawParamChain(int id) const;
    std::unique_ptr<CT_Color> inheritedColor(int drawParam, std::unique_ptr<CT_Color> CT_DrawParam::*member) const;

    QString m_root;
    ID_Table* m_table;
    const PackageEntries* m_parts;
};
