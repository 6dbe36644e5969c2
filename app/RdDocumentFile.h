#pragma once

#include <QString>

// Writing a document of one kind from the form a tab works on.
namespace RdDocumentFile {

// An OFD's unpacked folder is packed into target, a PDF file copied over
// it; false when nothing was written, with the reason the system gave in
// reason when it is not null.
bool write(int docType, const QString& source, const QString& target, QString* reason = nullptr);

} // namespace RdDocumentFile
