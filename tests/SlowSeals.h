#pragma once

// A package whose seals take long to check: two pages and count seals on
// the second, each digesting the same 8 MB file, so checking them all would
// take most of a minute.

#include "OfdBuilder.h"

inline OfdBuilder slowSealsPackage(int count)
{
    OfdBuilder builder;
    const QByteArray page = OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"900\"/></ofd:Content>");
    builder.addDocument({page, page}, QByteArray(), "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const QByteArray folder = "Sign_" + QByteArray::number(i);
        list += "<ofd:Signature ID=\"" + QByteArray::number(i) + "\" BaseLoc=\"" + folder + "/Signature.xml\"/>";
        builder.add("Doc_0/Signs/" + folder + "/Signature.xml",
                    OfdBuilder::xml("Signature", "<ofd:SignedInfo><ofd:References CheckMethod=\"SM3\">"
                                                 "<ofd:Reference FileRef=\"/Doc_0/Big.dat\"><ofd:CheckValue>AAAA"
                                                 "</ofd:CheckValue></ofd:Reference></ofd:References>"
                                                 "<ofd:StampAnnot ID=\"1\" PageRef=\"1001\" Boundary=\"1 1 9 9\"/>"
                                                 "</ofd:SignedInfo>"));
    }
    builder.add("Doc_0/Signs/Signatures.xml", OfdBuilder::xml("Signatures", list));
    builder.addEntry({"Doc_0/Big.dat", QByteArray(8 << 20, 'x'), false});
    return builder;
}
