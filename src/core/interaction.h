#pragma once
// The one way the program talks to the user: every message box, question
// and input box, and the progress window, go through InteractionService.
//
// Interactive mode shows Qt dialogs (or whatever adapter is installed).
// Non-interactive mode shows nothing and never waits: it prints each box to
// standard error as "[kind] text -> answer" and gives the answer that is
// safe for that box, so an unattended run never destroys or discards data
// on its own:
//   - OK for a plain box;
//   - No (Cancel where offered) for a question;
//   - the default text for an input box;
//   unless the caller declared another safe answer for the box (an argument
//   of the box function, or a ScopedSafeAnswer around the call).
// The mode switches on by itself when there is no widget application or the
// Qt platform is "offscreen" or "minimal", and can be forced either way. An
// adapter installed with setAdapter() counts as a screen.
//
// Tests queue answers (used in either mode, before anything is shown) and
// read the log of the boxes shown.
//
// No widgets in this header: GUI-free code calls it freely.
#include <QString>

#include <deque>
#include <optional>
#include <vector>

// Results of the boxes (modal results).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 12;

enum class BoxKind {
    Error,        // error box with OK
    Information,  // information box with OK
    Question,     // the confirmation box: Yes/No, Yes/No/Cancel, Yes/No/Cancel/All
    Message,      // the program's own message box: OK, or Yes and No
    Input,        // a line of text
};

struct BoxRequest
{
    BoxKind kind = BoxKind::Information;
    QString text;
    QString caption;
    std::vector<int> buttons;  // results offered, in display order
    int defaultButton = mrNone;
    QString inputDefault;      // Input: the text the box starts with
};

struct BoxRecord
{
    BoxKind kind = BoxKind::Information;
    QString text;
    QString caption;
    int answer = mrNone;
    QString inputAnswer;       // Input: the text returned
    bool beeped = false;       // announced by a beep (sounded only on a screen)
};

struct ProgressState
{
    bool visible = false;
    QString caption;
    bool stopShown = false;
    int position = 0;          // 0..100
};

// What shows boxes on a screen: the Qt dialogs, or a test's fake.
class InteractionAdapter
{
public:
    virtual ~InteractionAdapter() = default;
    // Shows the box modally and returns the result of the button chosen.
    virtual int showBox(const BoxRequest &request) = 0;
    // Shows an input box; false when it was cancelled.
    virtual bool inputBox(const BoxRequest &request, QString &text) = 0;
    virtual void beep() = 0;
    // Shows, updates or hides the progress window.
    virtual void showProgress(const ProgressState &state) = 0;
};

class InteractionService
{
public:
    enum class Mode { Automatic, Interactive, NonInteractive };

    static InteractionService &instance();

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    bool isInteractive() const;

    // nullptr gives back the Qt dialogs. The service does not own the adapter.
    void setAdapter(InteractionAdapter *adapter);

    // Shows a box (or answers it without showing) and logs it. `declared` is
    // the caller's safe answer for a non-interactive run.
    int ask(const BoxRequest &request, std::optional<int> declared = {});
    // Input box: the text, or the default text when cancelled or unattended.
    QString input(const BoxRequest &request, bool *accepted = nullptr);
    // The beep that announces the next box: it sounds on a screen only, and
    // the log records it in either mode.
    void beep();

    const ProgressState &progress() const { return m_progress; }
    void setProgress(const ProgressState &state);

    // Test support.
    void queueAnswer(int result);
    void queueInputAnswer(const QString &text);
    void clearQueuedAnswers();
    const std::vector<BoxRecord> &shownBoxes() const { return m_log; }
    // Error boxes shown (or answered) since the program started; the log
    // may drop old entries, this count never does.
    std::size_t errorCount() const { return m_errorCount; }
    void clearShownBoxes();

    // The answer a non-interactive run gives to a box, declared answers
    // included; exposed for the callers' own logs.
    int safeAnswer(const BoxRequest &request, std::optional<int> declared) const;

private:
    friend class ScopedSafeAnswer;
    InteractionService() = default;
    InteractionAdapter *adapter();
    void record(const BoxRequest &request, int answer, const QString &inputAnswer);

    Mode m_mode = Mode::Automatic;
    InteractionAdapter *m_adapter = nullptr;
    std::deque<int> m_answers;
    std::deque<QString> m_inputAnswers;
    std::vector<BoxRecord> m_log;
    std::vector<int> m_scopedAnswers;
    ProgressState m_progress;
    bool m_pendingBeep = false;
    std::size_t m_errorCount = 0;
};

// Declares the safe answer for the boxes shown while it lives, where the box
// offers that answer and its own caller declared none; the innermost wins.
// A script declares No for the save questions at exit this way.
class ScopedSafeAnswer
{
public:
    explicit ScopedSafeAnswer(int answer);
    ~ScopedSafeAnswer();
    ScopedSafeAnswer(const ScopedSafeAnswer &) = delete;
    ScopedSafeAnswer &operator=(const ScopedSafeAnswer &) = delete;
};

// The Qt dialogs (defined with the dialogs).
InteractionAdapter *qtInteractionAdapter();

// Text of a result for logs: "OK", "Cancel", "Yes", "No", "All".
QString modalResultName(int result);
