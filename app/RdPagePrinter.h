#pragma once

#include <QImage>

#include <functional>

class QPrinter;

// Prints pages on A4, one printer page each, every page drawn at the top
// left of the printable area at the largest size that fits.
class RdPagePrinter
{
public:
    // page(i) gives page i as an image (a null image leaves its printer
    // page empty); false when the printer cannot be started.
    static bool print(QPrinter& printer, int pageCount, const std::function<QImage(int)>& page);
};
