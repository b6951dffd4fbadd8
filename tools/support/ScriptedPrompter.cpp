/*
 * Replaces the installed Prompter for its lifetime: the constructor installs it and keeps the
 * previous one, and the destructor puts that one back. Every box is recorded. message() also
 * counts open boxes, runs the hooks for its box number and answers from the queue, or else from
 * the buttons offered.
 */
#include "ScriptedPrompter.h"

#include "WaitUntil.h"

#include <algorithm>

ScriptedPrompter::ScriptedPrompter()
    : m_previous(Prompter::install(this))
{
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::install(m_previous);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

int ScriptedPrompter::message(Kind kind, const QString &text, int buttons, const QString &caption, Button defaultButton)
{
    // The box number counts every entry in m_shown, input boxes included, so holds[n] and
    // onOpen[n] index across both kinds.
    const qsizetype box = m_shown.size();
    m_shown.append({kind, text, buttons, caption, defaultButton});
    ++m_open;
    m_mostOpen = std::max(m_mostOpen, m_open);
    if (box < onOpen.size() && onOpen[box])
        onOpen[box]();
    if (box < holds.size() && holds[box])
        runNestedLoopUntil(holds[box], HoldLimitMs);
    // The count drops only after the hold, so a box opened from the nested loop raises
    // mostOpenAtOnce to 2.
    --m_open;
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // With Yes|No offered and no queued answer the result is Yes; with no known button it is Ok.
    for (int b : {Ok, Yes, No, Cancel})
        if (buttons & b)
            return b;
    return Ok;
}

bool ScriptedPrompter::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    m_shown.append({Kind::Plain, prompt, Ok | Cancel, caption});
    m_inputPrompts << prompt;
    // An empty queue and a queued cancel both return false and leave `value` unchanged.
    if (m_inputs.isEmpty())
        return false;
    std::optional<QString> next = m_inputs.dequeue();
    if (!next)
        return false;
    value = *next;
    return true;
}

QString ScriptedPrompter::openFileName(const FileDialog &dialog)
{
    m_fileDialogs << dialog;
    // An empty queue returns a null string, the cancelled dialog.
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompter::saveFileName(const FileDialog &dialog)
{
    m_fileDialogs << dialog;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}
