#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Writes OFD packages from XML texts: the sample document, test fixtures and
// benchmark input. Entries keep their raw name bytes, so callers can also
// build packages that a reader must refuse (symlinks, odd names, stored data).
class OfdBuilder
{
public:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        bool deflate = true;
        bool symlink = false;
    };

    // An entry of a name already added replaces it.
    void add(const QByteArray& name, const QByteArray& data);
    void addEntry(const Entry& entry);

    // OFD.xml and Doc_0/Document.xml for pages Doc_0/Pages/Page_<i>/Content.xml
    // (IDs 1000 + i), each with the given content. commonData lands inside
    // CommonData after the A4 page area; docBody inside DocBody after DocRoot;
    // afterPages inside Document after Pages.
    void addDocument(const QList<QByteArray>& pageContents,
                     const QByteArray& commonData = QByteArray(),
                     const QByteArray& docBody = QByteArray(),
                     const QByteArray& afterPages = QByteArray());

    // A namespaced XML file with the given root element and body.
    static QByteArray xml(const QByteArray& root, const QByteArray& body,
                          const QByteArray& attributes = QByteArray());

    // Writes the package; false with a message on failure.
    bool write(const QString& path, QString* error = nullptr) const;

private:
    QList<Entry> m_entries;
    QHash<QByteArray, int> m_index;
};
