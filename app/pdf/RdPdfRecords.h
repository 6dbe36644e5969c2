#pragma once

#include "pdf-verify.h"

#include <QImage>

class CT_SealData;
class RdPkiDelegate;

// The record of one verified signature and the picture its seal carries
// (null when it carries none).
struct RdPdfRecord
{
    CT_SealData* seal = nullptr;
    QImage picture;
};

// The seal records of a PDF's verified signatures: what the verifier found
// for each signature field, as the tab lists and judges it.
class RdPdfRecords
{
public:
    // Adds a record for every signature on the page to the page's list; an
    // invisible signature is listed with the first page.
    static void fillPage(RdPkiDelegate* delegate, const pdf_info& info, int page);
    // The newest signature of the list (the one just written), listed as
    // fillPage lists it, for the page its field lies on, the given page for
    // an invisible one; no record when the list is empty.
    static RdPdfRecord newest(const pdf_info& info, int page);

private:
    // A signature's record as the page lists it, taken over by the caller.
    static RdPdfRecord listed(const pdf_signature_record* record, int page);
    static CT_SealData* newRecord(const pdf_signature_record* record, int page);
};
