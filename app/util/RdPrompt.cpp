/*
 * A function-local static pointer holds an installed replacement prompt. instance() falls back to
 * a static RdDialogPrompt when none is set.
 */
#include "RdPrompt.h"

#include "RdDialogPrompt.h"

namespace {

RdPrompt*& installed()
{
    static RdPrompt* prompt = nullptr;
    return prompt;
}

} // namespace

RdPrompt* RdPrompt::instance()
{
    static RdDialogPrompt dialogs;
    RdPrompt* prompt = installed();
    return prompt ? prompt : &dialogs;
}

void RdPrompt::setInstance(RdPrompt* prompt)
{
    installed() = prompt;
}
