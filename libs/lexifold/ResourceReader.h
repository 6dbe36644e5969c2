#pragma once

#include <QString>

class ID_Table;
class PackageEntries;
class ST_Loc;
class XmlElement;

// Reads resource files (public, document and page resources) into a
// document's ID table.
class ResourceReader
{
public:
    // Files the resources name are found in parts, when given, as ST_Loc says.
    ResourceReader(const QString& root, ID_Table* table, const PackageEntries* parts = nullptr);

    // Reads the Res file at loc; false with a message when it cannot be parsed.
    bool readFile(const ST_Loc& loc, QString* error) const;

private:
    void readColorSpaces(const XmlElement& list, const QString& baseFolder) const;
    void readDrawParams(const XmlElement& list) const;
    void readFonts(const XmlElement& list, const QString& baseFolder) const;
    void readMultiMedias(const XmlElement& list, const QString& baseFolder) const;

    QString m_root;
    ID_Table* m_table;
    const PackageEntries* m_parts;
};
