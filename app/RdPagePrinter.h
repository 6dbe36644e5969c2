#pragma once

#include <QImage>

#include <functional>

class QPrinter;

// Prints pages on A4, one printer page each, every page drawn at the top
// left of the printable area at the largest size that fits.
class RdPagePrinter
{
public:
    // Prints the pages of the printer's range: all of them, those from-to
    // that the document has, or the current page (zero-based); a selection
    // is all pages, as pages have no selection. page(i) gives page i as an
    // image (a null image leaves its printer page empty). False when the
    // printer cannot be started; a range without a page of the document
    // prints nothing.
    static bool print(QPrinter& printer, int pageCount, int currentPage, const std::function<QImage(int)>& page);
};
