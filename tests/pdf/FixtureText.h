#pragma once

// PDF text that the fixture generator's layouts and updates share: widgets,
// streams and the page of the changes-* layouts.

#include <stdexcept>
#include <string>

inline constexpr char kWidget[] = "/Type /Annot /Subtype /Widget /FT /Sig /F 4 /Rect [10 10 110 60]";

inline constexpr char kTextWidget[] = "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /T (name) /P 3 0 R /Rect [10 100 110 120] >>";

// A stream whose dictionary holds entries besides /Length.
inline std::string typedStream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + (entries.empty() ? "" : " ") + "/Length " + std::to_string(data.size()) + " >>\nstream\n"
        + data + "\nendstream";
}

inline std::string stream(const std::string& data)
{
    return typedStream("", data);
}

inline std::string withText(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("text to replace: " + from);
    return text.replace(at, from.size(), to);
}

// The page of the changes-* layouts: content stream 7 draws form XObject 8;
// form XObject 9 lies in the file unused (a shadow attack's hidden content).
inline std::string changesPage(const std::string& annots, const std::string& contents = "7 0 R",
    const std::string& xobject = "8 0 R")
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents
        + " /Resources << /XObject << /X1 " + xobject + " >> >> /Annots [" + annots + "] >>";
}

inline constexpr char kXObject[] = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length 25 >>\nstream\n"
                        "BT 0 5 Td (Pay 10) Tj ET\n\nendstream";
inline constexpr char kHiddenXObject[] = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Length 26 >>\nstream\n"
                              "BT 0 5 Td (Pay 999) Tj ET\n\nendstream";
