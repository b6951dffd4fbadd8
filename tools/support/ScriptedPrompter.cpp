#include "ScriptedPrompter.h"

#include <QEventLoop>
#include <QTimer>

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

int ScriptedPrompter::message(Kind kind, const QString &text, int buttons, const QString &caption,
                              Button defaultButton)
{
    m_shown.append({kind, text, buttons, caption, defaultButton});
    if (m_holdMs > 0) {
        QEventLoop box;
        QTimer::singleShot(m_holdMs, &box, &QEventLoop::quit);
        box.exec();
    }
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    for (int b : {Ok, Yes, No, Cancel})
        if (buttons & b)
            return b;
    return Ok;
}

bool ScriptedPrompter::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    m_shown.append({Kind::Plain, prompt, Ok | Cancel, caption});
    m_inputPrompts << prompt;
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
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedPrompter::saveFileName(const FileDialog &dialog)
{
    m_fileDialogs << dialog;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}
