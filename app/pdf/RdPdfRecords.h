#pragma once

#include "pdf-verify.h"

class CT_SealData;
class RdPkiDelegate;

// The seal records of a PDF's verified signatures: what the verifier found
// for each signature field, as the tab lists and judges it.
class RdPdfRecords
{
public:
    // Adds a record for every signature on the page to the page's list; an
    // invisible signature is listed with the first page.
    static void fillPage(RdPkiDelegate* delegate, const pdf_info& info, int page);
    // The record of the newest signature of the list (the one just written),
    // for the page its field lies on, the given page for an invisible one;
    // null when the list is empty.
    static CT_SealData* newest(const pdf_info& info, int page);

private:
    static CT_SealData* newRecord(const pdf_signature_record* record, int page);
};
