#include "Signatures.h"

void Signatures::add(Entry entry, std::unique_ptr<Signature> signature)
{
    addSharing(entry, signature.get());
    if (signature)
        m_owned.push_back(std::move(signature));
}

void Signatures::addSharing(Entry entry, Signature* signature)
{
    if (signature)
        entry.signatures.append(signature);
    entries.append(entry);
}
