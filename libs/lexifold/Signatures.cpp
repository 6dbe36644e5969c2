/*
 * Entries are appended in order; every parsed Signature is owned by m_owned while entries hold
 * only pointers, so one shared signature serves each entry naming it.
 */
#include "Signatures.h"

void Signatures::add(Entry entry, std::unique_ptr<Signature> signature)
{
    entries.append(entry);
    setSignature(entries.size() - 1, std::move(signature));
}

void Signatures::setSignature(int index, std::unique_ptr<Signature> signature)
{
    shareSignature(index, signature.get());
    if (signature)
        m_owned.push_back(std::move(signature));
}

void Signatures::shareSignature(int index, Signature* signature)
{
    if (signature)
        entries[index].signatures = QList<Signature*>{signature};
}
