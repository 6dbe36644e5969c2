#pragma once

// A PDF file of plain objects with a classic cross-reference table.

#include <cstdio>
#include <string>
#include <vector>

// Objects 1.. in order; object text without "N 0 obj".
inline std::string writePdf(const std::vector<std::string>& objects, const std::string& extraTrailer = "")
{
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n%tamper-me 0\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); i++) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + extraTrailer
        + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}
