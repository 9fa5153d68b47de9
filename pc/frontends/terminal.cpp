// The terminal front end: the screen drawn with character cells in the terminal's alternate
// screen, keys read from the terminal's input.
//
// The terminal is always given back as it was: at the program's exit (shutdown), from atexit
// for any other way out, and from the handlers of the signals that end or stop the process.
// When the program ends in a text mode its last text lines are printed on the normal screen,
// so that its closing words stay visible as they would under DOS.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "frontends.h"
#include "pc/host/clock.h"
#include "pc/host/cp437.h"
#include "pc/host/screen.h"
#include "pc/program.h"
#include "screen_words.h"
#include "terminal_graphics.h"
#include "terminal_keys.h"
#include "terminal_paint.h"

namespace pc {

namespace term {

TextScreen captureTextScreen() {
    static GlyphMap glyphs;
    TextScreen s;
    s.rows = std::clamp(screen::textRows(), 1, 400);
    s.cellHeight = std::max(screen::cellHeight(), 1);
    s.characters = glyphs.update(screen::fontGlyph(0), s.cellHeight);
    s.cells.resize(size_t(s.rows) * 80);
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < 80; ++c) s.cells[size_t(r) * 80 + size_t(c)] = screen::cell(r, c);
    }
    for (int i = 0; i < 16; ++i) s.colours[i] = screen::textColour(i);
    s.blinkEnabled = screen::blinkEnabled();
    s.blinkVisible = screen::blinkPhaseVisible();
    s.cursorVisible = screen::cursorVisible();
    s.cursorRow = screen::cursorRow();
    s.cursorColumn = screen::cursorColumn();
    s.cursorStart = screen::cursorStartLine();
    s.cursorEnd = screen::cursorEndLine();
    return s;
}

}  // namespace term

namespace {

using namespace term;

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;

// What the signal handlers need to give the terminal back: plain data only.
struct RestoreState {
    std::atomic<bool> active{false};
    termios saved{};
    // Two copies, so that a signal never sees one half rewritten.
    char sequences[2][192] = {};
    size_t lengths[2] = {};
    std::atomic<int> current{0};
};
RestoreState restoreState;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

const char EnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[?1004h";
const char PushTitle[] = "\x1b[22;2t";  // the terminal keeps its title for the end

void writeAll(const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(OutputFd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{OutputFd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        data += w;
        n -= size_t(w);
    }
}

// Async-signal-safe: write and tcsetattr only.
void restoreTerminal() {
    if (!restoreState.active.exchange(false)) return;
    int i = restoreState.current.load();
    writeAll(restoreState.sequences[i], restoreState.lengths[i]);
    ::tcsetattr(InputFd, TCSADRAIN, &restoreState.saved);
}

void enterRawMode() {
    termios raw = restoreState.saved;
    raw.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(InputFd, TCSADRAIN, &raw);
}

// Every catchable signal whose default action ends the process. One the process was started
// with ignored (SIGHUP under nohup, SIGPIPE from some shells) stays ignored.
const int TerminatingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Async-signal-safe. The handler was reset on entry (SA_RESETHAND) and the signal stays blocked
// while it runs, so the raised copy ends the process with the default action on return (a
// fault happens again at the same place).
void onTerminatingSignal(int sig) {
    int savedErrno = errno;
    restoreTerminal();
    ::raise(sig);
    errno = savedErrno;
}

// A stop from outside (kill -TSTP): give the terminal back while stopped, take it again after.
void onStop(int) {
    int savedErrno = errno;
    bool wasActive = restoreState.active.load();
    restoreTerminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    if (wasActive) {
        enterRawMode();
        writeAll(EnterSequence, sizeof EnterSequence - 1);
        writeAll(PushTitle, sizeof PushTitle - 1);
        restoreState.active = true;
        continued = 1;
    }
    errno = savedErrno;
}

void onResize(int) {
    resized = 1;
}

void atExitRestore() {
    restoreTerminal();
}

int64_t wallNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

class TerminalFrontEnd final : public FrontEnd {
  public:
    TerminalFrontEnd(ColourDepth depth, const GraphicsSettings& graphics,
                     const std::string& program)
        : painter_(depth), graphics_(graphics), titles_(program), title_(program) {}

    ~TerminalFrontEnd() override { shutdown(); }

    bool start(std::string& error) {
        if (::tcgetattr(InputFd, &restoreState.saved) != 0) {
            error = "cannot set up the terminal: " + std::string(std::strerror(errno));
            return false;
        }
        enterRawMode();
        writeAll(EnterSequence, sizeof EnterSequence - 1);
        writeAll(PushTitle, sizeof PushTitle - 1);
        setTitle(title_);
        setRestoreSequence();
        restoreState.active = true;
        installHandlers();
        detectTerminal();
        chooseGraphics();
        querySize();
        if (rows_ < 25) askForRows();
        return true;
    }

    // The terminal's own bell stands for the PC speaker's beep.
    void bell() override {
        if (restoreState.active) writeAll("\a", 1);
    }

    void present() override {
        tracker_.frameStart(virtualNanos());
        if (!restoreState.active) return;
        // A terminal that takes its output slowly (a palette animation repaints every cell)
        // gets fewer frames rather than a growing backlog.
        int64_t now = wallNanos();
        if (now < nextPaint_ && !resized && !continued) return;
        if (resized || continued) {
            if (continued && kitty_) writeAll(KittyPush, std::strlen(KittyPush));
            if (continued) setTitle(title_);
            resized = 0;
            continued = 0;
            querySize();
            repaint_ = true;
        }
        if (titles_.update(title_)) setTitle(title_);
        // The same screen as painted last (and no 50-row change waiting to be taken): nothing
        // to compose, compare or write.
        const uint64_t count = screen::changeCount();
        if (count == paintedCount_ && !repaint_ && modeFrames_ == 0) return;
        paintedCount_ = count;
        repaint_ = false;
        if (columns_ < 80 || rows_ < MinRows) {
            composeMessage({"This terminal is " + std::to_string(columns_) + "x" +
                                std::to_string(rows_) + " characters.",
                            "The screen needs at least 80x" + std::to_string(MinRows) +
                                ": make the terminal larger."},
                           columns_, rows_, grid_);
            cursor_ = {};
        } else if (pixels_ && (!screen::isTextMode() || graphics_.textAsPixels)) {
            screen::renderIndexed(indexed_);
            output_.clear();
            if (!pixelsShown_) output_ += "\x1b[?25l";
            pixelsShown_ = true;
            pixels_->paint(indexed_, output_);
            writeAll(output_.data(), output_.size());
            nextPaint_ = now + 2 * (wallNanos() - now);
            return;
        } else if (screen::isTextMode()) {
            TextScreen text = captureTextScreen();
            bool fiftyNow = text.cellHeight == 8;
            modeFrames_ = fiftyNow == fiftyRows_ ? 0 : modeFrames_ + 1;
            if (modeFrames_ >= 3) {  // a lasting change, not one step of an effect
                fiftyRows_ = fiftyNow;
                modeFrames_ = 0;
            }
            TextLayout layout = textLayout(fiftyRows_);
            layout.firstRow = follower_.follow(text, layout, rows_);
            composeText(text, layout, columns_, rows_, grid_, cursor_);
        } else {
            screen::render(image_);
            composeGraphics(image_, columns_, rows_, grid_);
            cursor_ = {};
        }
        output_.clear();
        if (pixelsShown_) {
            // Back to characters: the images go and every cell is drawn again.
            pixels_->clear(output_);
            painter_.invalidate();
            pixelsShown_ = false;
        }
        painter_.paint(grid_, cursor_, output_);
        writeAll(output_.data(), output_.size());
        nextPaint_ = now + 2 * (wallNanos() - now);
    }

    void pollInput(std::vector<uint8_t>& scanCodes) override {
        readAvailable();
        int64_t now = wallNanos();
        SequenceDecoder::Output decoded;
        decoder_.flush(now, decoded);
        handleDecoded(decoded, now);
        tracker_.tick(virtualNanos(), codes_);
        scanCodes.insert(scanCodes.end(), codes_.begin(), codes_.end());
        codes_.clear();
    }

    void waitInput(int64_t nanos) override {
        int64_t now = wallNanos();
        int64_t until = now + std::max<int64_t>(nanos, 0);
        int64_t keysDue = tracker_.deadline();
        if (keysDue >= 0) keysDue = now + (keysDue - virtualNanos());  // to wall time
        for (int64_t d : {decoder_.deadline(), keysDue}) {
            if (d >= 0) until = std::min(until, std::max(d, now));
        }
        int64_t wait = until - now;
        timespec ts{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
        if (inputOpen_) {
            pollfd p{InputFd, POLLIN, 0};
            if (::ppoll(&p, 1, &ts, nullptr) > 0) readAvailable();
        } else {
            ::nanosleep(&ts, nullptr);
        }
    }

    void shutdown() override {
        if (!restoreState.active) return;
        // Switched off, the screen goes with the PC; else its last text stays, as under DOS.
        std::string lastWords = closed_ ? std::string() : lastTextLines();
        restoreTerminal();
        writeAll(lastWords.data(), lastWords.size());
    }

    bool closed() const override { return closed_; }

  private:
    // Fewer rows than this show too little of any screen to be of use.
    static constexpr int MinRows = 10;
    static constexpr int64_t SwitchOffNanos = 2'000'000'000;
    // The status a shell gives a program ended by Ctrl-C.
    static constexpr int SwitchOffStatus = 130;

    // What gives the terminal back, ready for the signal handlers before it is needed.
    void setRestoreSequence() {
        std::string s;
        // A signal may come in the middle of an image: its string is ended first, so that
        // what follows is read as sequences again.
        if (protocol_ == GraphicsProtocol::Kitty) s += KittyEndImage;
        if (protocol_ == GraphicsProtocol::Sixel) s += "\x1b\\";
        if (kitty_) s += KittyPop;
        // The images go with the alternate screen they were drawn on.
        if (protocol_ == GraphicsProtocol::Kitty) s += KittyDeleteImages;
        if (protocol_ == GraphicsProtocol::Sixel) s += "\x1b[2J";
        // The title the terminal had is taken off its stack.
        s += "\x1b[?1004l\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;2t";
        if (grownFromRows_ > 0) {
            s += "\x1b[8;" + std::to_string(grownFromRows_) + ";" + std::to_string(columns_) + "t";
        }
        int next = 1 - restoreState.current.load();
        std::memcpy(restoreState.sequences[next], s.data(), s.size());
        restoreState.lengths[next] = s.size();
        restoreState.current = next;
    }

    // The terminal's title: xterm's OSC 2, which most terminals take.
    void setTitle(const std::string& title) {
        std::string osc = "\x1b]2;" + printableTitle(title) + "\x07";
        writeAll(osc.data(), osc.size());
    }

    // Most terminals open with 24 rows: ask for the 25th (xterm's window size request, which
    // many terminals honour and the rest ignore). Rows that still do not fit are scrolled to.
    void askForRows() {
        askedFromRows_ = rows_;
        std::string ask = "\x1b[8;25;" + std::to_string(std::max(columns_, 80)) + "t";
        writeAll(ask.data(), ask.size());
    }

    void installHandlers() {
        static bool installed = false;
        if (installed) return;
        installed = true;
        std::atexit(atExitRestore);
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = onTerminatingSignal;
        sa.sa_flags = SA_RESETHAND;
        auto catchSignal = [&sa](int sig) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
            ::sigaction(sig, &sa, nullptr);
        };
        for (int sig : TerminatingSignals) catchSignal(sig);
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catchSignal(sig);
        sa.sa_flags = 0;
        sa.sa_handler = onStop;
        ::sigaction(SIGTSTP, &sa, nullptr);
        sa.sa_handler = onResize;
        ::sigaction(SIGWINCH, &sa, nullptr);
    }

    // Asks for the kitty keyboard protocol (and, unless told to draw characters, for the kitty
    // graphics protocol and the sizes of a cell and of the text area), then for the device
    // attributes that every terminal answers, after the others: a reply before the attributes
    // means the protocol is there. A terminal that answers nothing is given up on after 200 ms.
    void detectTerminal() {
        traits_.multiplexer =
            insideMultiplexer(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
        if (graphics_.choice != GraphicsSettings::Choice::Text)
            writeAll(GraphicsQuery, std::strlen(GraphicsQuery));
        writeAll(KittyQuery, std::strlen(KittyQuery));
        int64_t giveUp = wallNanos() + 200'000'000;
        while (!attributesSeen_ && !kitty_ && inputOpen_) {
            int64_t left = giveUp - wallNanos();
            if (left <= 0) break;
            pollfd p{InputFd, POLLIN, 0};
            if (::poll(&p, 1, int(left / 1'000'000) + 1) <= 0) break;
            readAvailable();
        }
    }

    // The cell size: as the terminal said, else its text area over its cells, else the pixel
    // size the terminal gives the tty.
    void chooseGraphics() {
        querySize();
        if (traits_.cellWidth <= 0 && areaWidth_ > 0 && areaHeight_ > 0) {
            traits_.cellWidth = areaWidth_ / columns_;
            traits_.cellHeight = areaHeight_ / rows_;
        }
        winsize ws{};
        if (traits_.cellWidth <= 0 && ::ioctl(OutputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
            ws.ws_row > 0) {
            traits_.cellWidth = ws.ws_xpixel / ws.ws_col;
            traits_.cellHeight = ws.ws_ypixel / ws.ws_row;
        }
        protocol_ = chooseProtocol(graphics_, traits_);
        if (protocol_ != GraphicsProtocol::Text) {
            pixels_.emplace(protocol_);
            setRestoreSequence();
        }
    }

    void enableKitty() {
        if (kitty_) return;
        kitty_ = true;
        writeAll(KittyPush, std::strlen(KittyPush));
        decoder_.setExactEvents(true);
        setRestoreSequence();
    }

    void querySize() {
        winsize ws{};
        if (::ioctl(OutputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            columns_ = ws.ws_col;
            rows_ = ws.ws_row;
        }
        // The terminal grew as asked: it shrinks back when the program ends.
        if (askedFromRows_ > 0 && grownFromRows_ == 0 && rows_ == 25) {
            grownFromRows_ = askedFromRows_;
            setRestoreSequence();
        }
        painter_.resize(columns_, rows_);
        if (pixels_) {
            // A terminal that gives its pixel size follows a change of font size.
            if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 && ws.ws_row > 0) {
                traits_.cellWidth = ws.ws_xpixel / ws.ws_col;
                traits_.cellHeight = ws.ws_ypixel / ws.ws_row;
            }
            pixels_->resize(columns_, rows_, traits_.cellWidth, traits_.cellHeight);
        }
    }

    void readAvailable() {
        char buf[4096];
        while (inputOpen_) {
            pollfd p{InputFd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            ssize_t n = ::read(InputFd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                inputOpen_ = false;  // the terminal has gone: no more keys
                break;
            }
            int64_t now = wallNanos();
            SequenceDecoder::Output decoded;
            decoder_.feed(buf, size_t(n), now, decoded);
            handleDecoded(decoded, now);
            if (size_t(n) < sizeof buf) break;
        }
    }

    void handleDecoded(const SequenceDecoder::Output& decoded, int64_t now) {
        if (decoded.kittyFlagsReply) enableKitty();
        if (decoded.attributesReply) attributesSeen_ = true;
        if (decoded.sixelAttribute) traits_.sixel = true;
        if (decoded.kittyGraphicsReply) traits_.kittyGraphics = true;
        if (decoded.cellWidth > 0 && decoded.cellHeight > 0) {
            traits_.cellWidth = decoded.cellWidth;
            traits_.cellHeight = decoded.cellHeight;
        }
        if (decoded.areaWidth > 0 && decoded.areaHeight > 0) {
            areaWidth_ = decoded.areaWidth;
            areaHeight_ = decoded.areaHeight;
        }
        for (const KeyEvent& k : decoded.keys) {
            tracker_.handle(k, virtualNanos(), codes_);
            if (isCtrlC(k) && k.action == KeyAction::Press) noteCtrlC(now);
        }
        if (decoded.focusLost) tracker_.releaseAll(codes_);
    }

    // The way out a program cannot ignore: Ctrl-C three times within two seconds switches the
    // PC off, as closing the window does, and gives the terminal back.
    void noteCtrlC(int64_t now) {
        ctrlCTimes_[ctrlCCount_++ % 3] = now;
        if (ctrlCCount_ < 3) return;
        int64_t first = ctrlCTimes_[ctrlCCount_ % 3];
        if (now - first > SwitchOffNanos) return;
        closed_ = true;
        exitProgram(SwitchOffStatus);
    }

    Painter painter_;
    SequenceDecoder decoder_;
    KeyTracker tracker_;
    std::vector<uint8_t> codes_;
    std::vector<Cell> grid_;
    CursorState cursor_;
    Image image_;
    IndexedImage indexed_;
    std::string output_;
    GraphicsSettings graphics_;
    TerminalTraits traits_;
    int areaWidth_ = 0, areaHeight_ = 0;  // the text area in pixels, as the terminal said
    GraphicsProtocol protocol_ = GraphicsProtocol::Text;
    std::optional<PixelPainter> pixels_;
    bool pixelsShown_ = false;  // the terminal shows images, not cells
    int columns_ = 80;
    int rows_ = 25;
    TitleWatch titles_;
    std::string title_;
    uint64_t paintedCount_ = ~uint64_t(0);  // the screen's change count at the last paint
    bool repaint_ = true;
    bool fiftyRows_ = false;
    ViewFollower follower_;
    int askedFromRows_ = 0;  // rows before asking for 25, or 0
    int grownFromRows_ = 0;  // rows to go back to at the end, or 0
    int modeFrames_ = 0;
    int64_t nextPaint_ = 0;
    bool kitty_ = false;
    bool closed_ = false;
    int64_t ctrlCTimes_[3] = {};
    uint64_t ctrlCCount_ = 0;
    bool attributesSeen_ = false;
    bool inputOpen_ = true;
};

}  // namespace

std::unique_ptr<FrontEnd> makeTerminalFrontEnd(const Options& options, const std::string& title,
                                               std::string& error) {
    if (!::isatty(InputFd) || !::isatty(OutputFd)) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    const char* termName = std::getenv("TERM");
    if (termName && std::strcmp(termName, "dumb") == 0) {
        error = "the terminal (TERM=dumb) cannot position the cursor";
        return nullptr;
    }
    if (restoreState.active) {
        error = "the terminal is already in use";
        return nullptr;
    }
    auto frontEnd =
        std::make_unique<TerminalFrontEnd>(colourDepthFromEnvironment(std::getenv("COLORTERM")),
                                           graphicsSettings(options.frontEndOptions), title);
    if (!frontEnd->start(error)) return nullptr;
    return frontEnd;
}

}  // namespace pc
