#include "Signatures.h"

void Signatures::add(Entry entry, std::unique_ptr<Signature> signature)
{
    if (signature) {
        entry.signatures.append(signature.get());
        m_owned.push_back(std::move(signature));
    }
    entries.append(entry);
}
