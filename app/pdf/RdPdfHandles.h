#pragma once

#include "rd-pdf-document.h"

#include <memory>

// Owners of the engine handles the PDF tab's C++ code holds. The engine's
// drop functions never throw, so they are called here directly.

struct RdPdfContextDrop
{
    void operator()(fz_context* context) const { fz_drop_context(context); }
};
using RdPdfContext = std::unique_ptr<fz_context, RdPdfContextDrop>;

// A document is dropped with the context it was opened in, which must
// outlive it: declare the context first.
class RdPdfDocumentDrop
{
public:
    explicit RdPdfDocumentDrop(fz_context* context = nullptr)
        : m_context(context)
    {
    }
    void operator()(fz_document* document) const { fz_drop_document(m_context, document); }

private:
    fz_context* m_context = nullptr;
};
using RdPdfDocumentHandle = std::unique_ptr<fz_document, RdPdfDocumentDrop>;

// A verifier's result block; its records go with it.
class RdPdfInfo
{
public:
    explicit RdPdfInfo(fz_context* context = nullptr)
        : m_context(context)
    {
    }
    ~RdPdfInfo() { rd_pdf_clear_info(m_context, &m_info); }
    RdPdfInfo(const RdPdfInfo&) = delete;
    RdPdfInfo& operator=(const RdPdfInfo&) = delete;

    pdf_info* get() { return &m_info; }
    const pdf_info& operator*() const { return m_info; }
    const pdf_info* operator->() const { return &m_info; }
    // Drops the records now.
    void clear() { rd_pdf_clear_info(m_context, &m_info); }
    // Takes the records of info over, dropping those held.
    void take(pdf_info* info)
    {
        clear();
        m_info = *info;
        *info = pdf_info();
    }

private:
    fz_context* m_context = nullptr;
    pdf_info m_info = {};
};
