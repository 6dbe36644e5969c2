/*
 * Builds the feedback form and lays it out by hand, using a scale factor read once at
 * construction. The Commit button is enabled only while the description holds text. Pressing it
 * disables the button, clears the status and emits sigCommitInfo; the owner then reads
 * feedbackType, description and contact, reports the outcome with setStatus and calls
 * enableCommit. reset returns the type and fields to their starting state.
 */
#include "RdFeedBackDialog.h"

#include "RdAppSettings.h"
#include "RdEditItem.h"
#include "RdScaleFactor.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

const char* const kCommitStyle =
    "QPushButton { background-color:rgb(59, 183, 119); border-radius:3px;color:white; }"
    "QPushButton:hover { background-color:rgb(74, 202, 109); border-radius:3px;color:white; }"
    "QPushButton:pressed { background-color:rgb(148, 205, 164); border-radius:3px;color:white; }"
    "QPushButton:disabled{background-color:rgb(221, 221, 221); color:black;border:1px solid gray;}";

} // namespace

RdFeedBackDialog::RdFeedBackDialog(QWidget* parent)
    : QDialog(parent)
    , m_scale(RdScaleFactor::instance()->scale())
{
    initUi();
}

void RdFeedBackDialog::initUi()
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Feedback"));

    m_typeLabel = new QLabel(tr("Feedback type:"), this);
    m_bugRadio = new QRadioButton(tr("Bug"), this);
    m_suggestRadio = new QRadioButton(tr("Suggest"), this);
    // The group is exclusive and owned by the dialog, so checking one radio button unchecks the
    // other; Bug is the initial choice.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_bugRadio);
    group->addButton(m_suggestRadio);
    m_bugRadio->setChecked(true);

    m_description = new QTextEdit(this);
    // Plain text only, so pasted formatting never reaches what description returns.
    m_description->setAcceptRichText(false);
    m_description->setPlaceholderText(
        tr("Please describe in detail the problems and phenomena you encountered, which will help us quickly locate "
           "and solve the problems. How did this problem arise? What is the phenomenon?",
           "请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象"));

    m_contact = new RdEditItem(this);
    m_contact->setLabelWidth(scaled(100));
    m_contact->setLabel(tr("Contact information"));
    m_contact->setPlaceholderText(tr("You can get QQ, email or phone if you leave, so that we can contact you"));

    m_commit = new QPushButton(tr("Commit"), this);
    m_commit->setStyleSheet(kCommitStyle);
    m_commit->setEnabled(false);
    // Commit follows whether the plain text is empty: typing one character enables it, and
    // deleting that character disables it again. Whitespace alone counts as text.
    connect(m_description, &QTextEdit::textChanged, this,
            [this] { m_commit->setEnabled(!m_description->toPlainText().isEmpty()); });
    // The button is disabled before the signal so that a second click cannot post twice while the
    // first is pending; the owner re-enables it with enableCommit. m_status is created further
    // down, which is fine because this runs only on a click.
    connect(m_commit, &QPushButton::clicked, this, [this] {
        m_commit->setEnabled(false);
        m_status->clear();
        emit sigCommitInfo();
    });

    // The forum link is offered only when the settings name the forum's server.
    m_forum = new QToolButton(this);
    m_forum->setText(tr("Forum >>"));
    m_forum->setCursor(Qt::PointingHandCursor);
    const QUrl forum = RdAppSettings::serverUrl("Server/forum", "/forum-64-1.html");
    m_forum->setVisible(!forum.isEmpty());
    // The URL is captured by value, so the button opens the address computed here.
    connect(m_forum, &QToolButton::clicked, this, [forum] { QDesktopServices::openUrl(forum); });

    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
}

QString RdFeedBackDialog::feedbackType() const
{
    // The owner receives these fixed values, independent of the translated radio labels.
    return m_bugRadio->isChecked() ? QStringLiteral("bug") : QStringLiteral("suggestion");
}

QString RdFeedBackDialog::description() const
{
    return m_description->toPlainText();
}

QString RdFeedBackDialog::contact() const
{
    return m_contact->text();
}

void RdFeedBackDialog::setStatus(const QString& text, bool success)
{
    // Green for success and red for failure; the colour stays until the next setStatus, because
    // clearing the label only empties its text.
    m_status->setStyleSheet(QString("color:%1;").arg(success ? "rgb(52, 153, 58)" : "red"));
    m_status->setText(text);
}

void RdFeedBackDialog::enableCommit()
{
    m_commit->setEnabled(true);
}

void RdFeedBackDialog::reset()
{
    m_bugRadio->setChecked(true);
    m_description->clear();
    m_contact->clear();
    m_status->clear();
}

void RdFeedBackDialog::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    const int descriptionWidth = scaled(480);
    m_description->resize(descriptionWidth, scaled(190));
    // The type label's x lines up the form's left edge with the centred description: at scale 1
    // and width 600 it is 300 - 240 = 60.
    m_typeLabel->setGeometry(w / 2 - descriptionWidth / 2, scaled(20), scaled(100), scaled(30));
    m_bugRadio->resize(scaled(80), scaled(30));
    m_suggestRadio->resize(scaled(80), scaled(30));
    const QRect type = m_typeLabel->geometry();
    m_bugRadio->move(type.x() + type.width(), type.y());
    m_suggestRadio->move(m_bugRadio->x() + m_bugRadio->width(), type.y());
    // Each row is placed from the previous row's actual geometry, so these moves must stay in this
    // order: the description sits 10 scaled pixels below the type row, and the contact row 30
    // below the description.
    m_description->move(type.x(), static_cast<int>(10 * m_scale + type.y() + type.height()));
    m_contact->setGeometry(type.x(), static_cast<int>(30 * m_scale + m_description->y() + m_description->height()),
                           scaled(440), scaled(27));
    const int commitWidth = scaled(250);
    const int commitHeight = scaled(37);
    // Commit is anchored to the bottom edge. With height 500 at scale 1 it starts at 500 - 20 - 37
    // = 443, and the status line fills the 30 pixels above it, from 413.
    const int commitY = static_cast<int>(h - 20 * m_scale - commitHeight);
    m_commit->setGeometry(w / 2 - commitWidth / 2, commitY, commitWidth, commitHeight);
    const int statusHeight = scaled(30);
    m_status->setGeometry(0, commitY - statusHeight, w, statusHeight);
    const int forumWidth = scaled(100);
    const int forumHeight = scaled(27);
    // The forum button sits in the bottom-right corner, 20 scaled pixels in from both edges.
    m_forum->setGeometry(static_cast<int>(w - 20 * m_scale - forumWidth),
                         static_cast<int>(h - 20 * m_scale - forumHeight), forumWidth, forumHeight);
    QDialog::resizeEvent(event);
}
