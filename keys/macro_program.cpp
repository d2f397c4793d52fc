/*
 * Compiles a macro text in one pass into a flat list of steps and keeps both in a single
 * reference-counted block. Compiler reads the characters, hands brace tokens to the word tables
 * and pushes steps into a StepBuffer; C_MacroProgram::compile then copies these and the text into
 * the block, which copies of the program share. Steps refer to the text by position, so text and
 * steps have to stay together. Given a warning list, the same pass also reports what will not play
 * as written and estimates how long the text blocks, without changing the steps it produces.
 */
#include "keys/macro_program.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "keys/event_output.h"
#include "keys/key_tables.h"

namespace {

// A wait this long holds up whoever runs the text for a minute or more.
constexpr int64_t kLongMs = 60000;
// A count this large types for a long while.
constexpr int64_t kLongCount = 1000;

// Space and the controls from tab to carriage return, the same set as isspace in the C locale.
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The steps while a text compiles: most texts have a few, kept on the stack,
// so that a key's load allocates only the block it keeps.
class StepBuffer {
public:
    StepBuffer() {}  // the inline steps stay raw until pushed
    // The first 48 steps go into raw storage; the 49th push copies those to the vector, and from
    // then on the vector holds the whole list. The returned reference may dangle after the next
    // push, so fill in a step before adding another.
    MacroStep& push(const MacroStep& step) {
        if (count_ < kInline) return *new (&raw_[count_++ * sizeof(MacroStep)]) MacroStep(step);
        if (more_.empty()) more_.assign(data(), data() + kInline);
        more_.push_back(step);
        ++count_;
        return more_.back();
    }
    // Follows the same switch as push: up to 48 steps are read from the raw storage, beyond that
    // from the vector. launder is needed to reach objects created by placement new inside a byte
    // array.
    const MacroStep* data() const {
        return count_ <= kInline ? std::launder(reinterpret_cast<const MacroStep*>(raw_)) : more_.data();
    }
    size_t size() const { return count_; }

private:
    static constexpr size_t kInline = 48;
    alignas(MacroStep) unsigned char raw_[kInline * sizeof(MacroStep)];
    std::vector<MacroStep> more_;
    size_t count_ = 0;
};

// Reads one text into its steps, and with a warning list, notes what the text
// will not do as written. A number is read from the characters of its token
// only, as _wtoi reads it.
class Compiler {
public:
    // keyScan is called only when warnings is set, so a compile without warnings can pass null for
    // both. The text is borrowed and must outlive the compiler.
    Compiler(const char16_t* text, size_t end, StepBuffer& steps, KeyScan keyScan,
             std::vector<MacroWarning>* warnings)
        : text_(text), end_(end), steps_(steps), keyScan_(keyScan), warnings_(warnings) {}

    void run() {
        size_t i = 0;
        while (i < end_) {
            // The position of the character itself; i has already moved past it when the step is
            // added.
            const size_t at = i;
            const char16_t c = text_[i++];
            switch (c) {
                case u'+': hold(at, VK_SHIFT_KEY); break;
                case u'^': hold(at, VK_CONTROL_KEY); break;
                case u'%': hold(at, VK_MENU_KEY); break;
                case u'@': hold(at, VK_LWIN_KEY); break;
                case u'(': add(MacroOp::OpenGroup, at); break;
                case u')': add(MacroOp::CloseGroup, at); break;
                case u'~':
                    add(MacroOp::Enter, at);
                    typed(1);
                    break;
                case u'{': {
                    // A token ends at the first '}' and cannot contain one: "{}}" is an empty
                    // token, which adds no step, followed by a plain '}' character.
                    size_t close = i;
                    while (close < end_ && text_[close] != u'}') ++close;
                    const bool closed = close < end_;
                    const size_t n = close - i;
                    // The source length including the braces: 7 for "{ENTER}" with n = 5, and 6
                    // when the closing brace is absent.
                    const uint32_t length = static_cast<uint32_t>(n + 1 + (closed ? 1 : 0));
                    if (n > kMaxBraceToken) {
                        // Compilation ends with the Stop step, so nothing behind an overlong token
                        // gets a step, and the estimate for the whole text is not reported either.
                        add(MacroOp::Stop, at);
                        if (warnings_) warnAt(MacroWarningKind::TokenTooLong, at, length).value = static_cast<int64_t>(n);
                        return;
                    }
                    // Set before braceToken, because the steps and warnings of the token take
                    // their source position from these two fields.
                    from_ = static_cast<uint32_t>(at);
                    length_ = length;
                    braceToken(i, n, closed);
                    i = closed ? close + 1 : close;
                    break;
                }
                default: {
                    MacroStep& s = add(MacroOp::Character, at);
                    // The step is added whether or not a key exists for the character; the rest of
                    // this case concerns warnings only.
                    s.character = c;
                    if (!warnings_) break;
                    if (keyScan_(c) != platform::NO_KEY) {
                        typed(1);
                    } else if (c >= 0xD800 && c <= 0xDBFF && i < end_ && text_[i] >= 0xDC00 && text_[i] <= 0xDFFF &&
                               keyScan_(text_[i]) == platform::NO_KEY) {
                        // The two halves of a character beyond the BMP are one
                        // character of the warning (and two steps, as typed).
                        warnAt(MacroWarningKind::Untypable, at, 2).character = c;
                        // Adds the second half here because the loop skips it below. Without
                        // warnings the loop reaches that half by itself and adds the same step, so
                        // both ways compile alike.
                        add(MacroOp::Character, i).character = text_[i];
                        ++i;
                    } else {
                        warnAt(MacroWarningKind::Untypable, at, 1).character = c;
                    }
                    break;
                }
            }
        }
        // Position and length 0 mark a warning about the text as a whole rather than one place in
        // it.
        if (warnings_ && blocked_ >= kLongMs) warnAt(MacroWarningKind::LongText, 0, 0).value = blocked_;
    }

private:
    // The reference is valid until the next add; callers set the remaining fields at once.
    MacroStep& add(MacroOp op, size_t from) {
        MacroStep s;
        s.op = op;
        s.from = static_cast<uint32_t>(from);
        return steps_.push(s);
    }
    // A step of the brace token being read.
    MacroStep& add(MacroOp op) { return add(op, from_); }

    void hold(size_t at, uint8_t vk) { add(MacroOp::HoldModifier, at).vk = vk; }

    // Requires a warning list, so callers test warnings_ first. The reference is valid until the
    // next warning is pushed.
    MacroWarning& warnAt(MacroWarningKind kind, size_t from, uint32_t length) {
        MacroWarning w;
        w.kind = kind;
        w.from = static_cast<uint32_t>(from);
        w.length = length;
        warnings_->push_back(w);
        return warnings_->back();
    }
    // A warning about the brace token being read; arg counts from the token's start.
    MacroWarning& warn(MacroWarningKind kind, size_t argFrom = 0, size_t argLength = 0) {
        MacroWarning& w = warnAt(kind, from_, length_);
        // Converts to a position in the whole text: in "{DELAY x}" the token starts at 1 and the
        // argument at 5 within it, which gives 6.
        w.argFrom = static_cast<uint32_t>(token_ + argFrom);
        w.argLength = static_cast<uint32_t>(argLength);
        return w;
    }

    // The number the token holds from pos on, as _wtoi reads it; with lint,
    // a warning when it is not written as one.
    int32_t number(size_t pos, MacroNumber what, bool lint = true) {
        // Clamped so that a word with nothing after it yields an empty view instead of one
        // starting past the token. The view also ends with the token, so digits behind '}' are
        // never read.
        const size_t argFrom = pos < tokenLength_ ? pos : tokenLength_;
        const std::u16string_view arg(text_ + token_ + argFrom, tokenLength_ - argFrom);
        if (warnings_ && lint) {
            const text::IntegerForm form = text::integerForm(arg);
            if (form != text::IntegerForm::Plain) {
                MacroWarning& w = warn(MacroWarningKind::NotANumber, argFrom, arg.size());
                w.number = what;
                w.form = form;
            }
        }
        // The value is used even when a warning was given: the warning reports what will happen
        // and does not prevent it.
        return text::wtoi(arg);
    }
    // Commands written "WORD=n" or "WORD n": '=' right after the word selects the first form.
    bool equalsAfter(size_t wordLength) const {
        // The '=' must touch the word. "DELAY =50" therefore takes the blank form, and the number
        // read from " =50" is 0.
        return wordLength < tokenLength_ && text_[token_ + wordLength] == u'=';
    }
    int32_t numberAfterWord(size_t wordLength, MacroNumber what) {
        return number(equalsAfter(wordLength) ? wordLength + 1 : wordLength, what);
    }

    // --- the blocking estimate of the warnings --------------------------

    // A key typed count times: each waits the standing or the one-time delay.
    void typed(int64_t count) {
        // A count of 0 presses no key, so it must leave the one-time delay waiting for the next
        // key that is typed.
        if (!warnings_ || count <= 0) return;
        // The one-time delay replaces the standing one for the first key, and the repeats use the
        // standing one. With a standing delay of 20, a pending one of 100 and a count of 3, this
        // adds 100 + 2 * 20 = 140 ms.
        blocked_ += (pendingDelay_ > 0 ? pendingDelay_ : keyDelay_ > 0 ? keyDelay_ : 0);
        if (count > 1 && keyDelay_ > 0) blocked_ += (count - 1) * keyDelay_;
        pendingDelay_ = 0;
    }
    // Only warns. The time itself is added by blocks for waits and beeps, and by typed for delays,
    // since a delay costs nothing until a key is typed.
    void waitOf(int32_t ms, MacroNumber what) {
        if (!warnings_) return;
        if (ms < 0) {
            MacroWarning& w = warn(MacroWarningKind::NegativeWait);
            w.number = what;
            w.value = ms;
        } else if (ms >= kLongMs) {
            MacroWarning& w = warn(MacroWarningKind::LongWait);
            w.number = what;
            w.value = ms;
        }
    }
    void blocks(int32_t ms) {
        if (ms > 0) blocked_ += ms;
    }
    // What follows a word that takes no argument is passed over.
    void nothingAfter(size_t wordLength, std::string_view word) {
        // Just a warning: the command has been added already and runs regardless of the extra
        // text.
        if (warnings_ && tokenLength_ > wordLength)
            warn(MacroWarningKind::PassedOver, wordLength, tokenLength_ - wordLength).word = word;
    }

    // --- brace tokens ----------------------------------------------------

    void braceToken(size_t token, size_t n, bool closed) {
        token_ = token;
        tokenLength_ = n;
        const char16_t* t = text_ + token;
        if (warnings_ && !closed) warn(MacroWarningKind::Unclosed);
        BraceMatch word;
        // Key names come last, so a token beginning with a command word is never looked up as a
        // name.
        if (!matchBraceWord(t, n, word)) {
            keyName();
            return;
        }
        const size_t w = word.length;
        switch (word.command) {
            case BraceCommand::VKey: vkey(); break;
            case BraceCommand::Beep: beep(); break;
            case BraceCommand::AppActivate: {
                MacroStep& s = add(MacroOp::AppActivate);
                // APPACTIVATE has 11 letters and index 11 is taken as the separator whatever it
                // is, so the title starts at 12. The step stores where the title lies in the whole
                // text: "{APPACTIVATE Editor}" gives value 13 and value2 6.
                if (n > 12) {
                    s.value = static_cast<int32_t>(token + 12);
                    s.value2 = static_cast<int32_t>(n - 12);
                }
                if (!warnings_) break;
                if (n <= 12)
                    warn(MacroWarningKind::NoTitle);
                else if (!isBlank(t[11]))
                    warn(MacroWarningKind::TitleAfterSeparator, 12, n - 12);
                break;
            }
            case BraceCommand::Delay:
            case BraceCommand::KeyDownDelay: {
                // KEYDOWNDELAY becomes two steps: this one, then the same delay step that DELAY
                // produces.
                if (word.command == BraceCommand::KeyDownDelay) add(MacroOp::HoldNextKey);
                // "{DELAY=50}" sets the standing delay for the keys that follow, "{DELAY 50}" the
                // delay of the next typed key alone.
                const bool standing = equalsAfter(w);
                const MacroNumber what = standing ? MacroNumber::StandingDelay : MacroNumber::Delay;
                const int32_t ms = numberAfterWord(w, what);
                add(standing ? MacroOp::KeyDelay : MacroOp::PendingDelay).value = ms;
                waitOf(ms, what);
                (standing ? keyDelay_ : pendingDelay_) = ms;
                break;
            }
            case BraceCommand::Wait: {
                const int32_t ms = numberAfterWord(w, MacroNumber::Wait);
                // A negative wait is stored as 0, while waitOf below still gets the number as
                // written so that it can warn about it.
                add(MacroOp::Wait).value = ms > 0 ? ms : 0;
                waitOf(ms, MacroNumber::Wait);
                blocks(ms);
                break;
            }
            case BraceCommand::KeyDown:
                add(MacroOp::NextCharDown);
                nothingAfter(w, "KEYDOWN");
                break;
            case BraceCommand::KeyUp:
                add(MacroOp::NextCharUp);
                nothingAfter(w, "KEYUP");
                break;
            case BraceCommand::KeyState: keyState(*word.keyState); break;
            // The number after the word is passed on as the event's time, not as a repeat count;
            // press and release share one step.
            case BraceCommand::MouseClick: mouse(MOUSE_LEFTDOWN, numberAfterWord(w, MacroNumber::TimeStamp), MOUSE_LEFTUP); break;
            case BraceCommand::MouseDown:
                mouse(MOUSE_LEFTDOWN, 0, 0);
                nothingAfter(w, "MOUSEDOWN");
                break;
            case BraceCommand::MouseUp:
                mouse(MOUSE_LEFTUP, 0, 0);
                nothingAfter(w, "MOUSEUP");
                break;
            case BraceCommand::MouseRClick:
                mouse(MOUSE_RIGHTDOWN, numberAfterWord(w, MacroNumber::TimeStamp), MOUSE_RIGHTUP);
                break;
            case BraceCommand::MouseRDown:
                mouse(MOUSE_RIGHTDOWN, 0, 0);
                nothingAfter(w, "MOUSERDOWN");
                break;
            case BraceCommand::MouseRUp:
                mouse(MOUSE_RIGHTUP, 0, 0);
                nothingAfter(w, "MOUSERUP");
                break;
        }
    }

    // Reuses the general fields of a step: vk carries the first button flag, count the second and
    // value the time. The first flag must therefore fit in 8 bits and the second in 16. Commands
    // for a single half pass 0 as the second.
    void mouse(uint32_t first, int32_t time, uint32_t second) {
        MacroStep& s = add(MacroOp::MouseButtons);
        s.vk = static_cast<uint8_t>(first);
        s.value = time;
        s.count = static_cast<uint16_t>(second);
    }

    void vkey() {
        const char16_t* t = text_ + token_;
        // A code written in hex reads as 0 and types that.
        size_t first = 4;
        while (first < tokenLength_ && isBlank(t[first])) ++first;
        // Looks for 0x after any blanks. Reading stops at the x, so "{VKEY 0x41}" compiles as code
        // 0; hex is detected for the warning alone.
        const bool hex = tokenLength_ > first + 1 && t[first] == u'0' && (t[first + 1] == u'x' || t[first + 1] == u'X');
        const int32_t number = this->number(4, MacroNumber::Code, !hex);  // a hex code is said once, below
        // Keeps the low 16 bits: 65601 becomes 65, and -1 becomes 65535. The CodeCut warning below
        // carries the code that remains.
        const uint16_t code = static_cast<uint16_t>(number);
        // A code equal to NO_KEY adds no step at all, so the token has no effect on playback.
        if (code != platform::NO_KEY) {
            MacroStep& s = add(MacroOp::TypeCode);
            s.count = 1;
            s.value = code;
        }
        if (!warnings_) return;
        if (hex) {
            // The code it was meant to be, read as the C runtime reads hex.
            const std::string digits = text::toUtf8(WString(t + first + 2, tokenLength_ - first - 2));
            // For "{VKEY 0x41}" the digits are "41" and the warning carries 65, the decimal code
            // that can be written instead.
            const long meant = std::strtol(digits.c_str(), nullptr, 16);
            warn(MacroWarningKind::HexCode, first, tokenLength_ - first).value = meant;
            typed(1);
            // Leaves early so that a hex code gets this one warning and not the range or no-key
            // ones as well.
            return;
        }
        if (number < 0 || number > 0xFFFF) warn(MacroWarningKind::CodeCut).value = code;
        if (code == platform::NO_KEY)
            warn(MacroWarningKind::CodeTypesNothing);
        else
            typed(1);
    }

    void beep() {
        // "BEEP hz ms": extra blanks before the frequency do not turn it into the duration.
        const char16_t* t = text_ + token_;
        // Index 4 is the separator after BEEP, so the search starts at 5. In "BEEP  440 200" first
        // moves to 6 and blank stops at 9; the frequency is read from 6 to 9 and the duration from
        // 10.
        size_t first = 5;
        while (first < tokenLength_ && t[first] == u' ') ++first;
        size_t blank = first;
        while (blank < tokenLength_ && t[blank] != u' ') ++blank;
        // Without a blank after the frequency there is no duration, and no step is added: "{BEEP
        // 440}" is silent.
        if (first >= tokenLength_ || blank >= tokenLength_) {
            if (warnings_) warn(MacroWarningKind::BeepIncomplete);
            return;
        }
        const int32_t frequency = text::wtoi(std::u16string_view(t + first, blank - first));
        const int32_t duration = number(blank + 1, MacroNumber::BeepLength);
        MacroStep& s = add(MacroOp::Beep);
        s.value = frequency;
        s.value2 = duration;
        waitOf(duration, MacroNumber::BeepLength);
        // The estimate counts a beep as holding up the text for its full duration.
        blocks(duration);
    }

    // The two characters after a key-state word say which half to send.
    void keyState(const KeyStateWord& word) {
        const char16_t* rest = text_ + token_ + word.word.size();
        const size_t restLength = tokenLength_ - word.word.size();
        const bool down = startsWithWord(rest, restLength, "DN");
        const bool up = !down && startsWithWord(rest, restLength, "UP");
        // With neither DN nor UP after the word, no step is added and no key event is sent.
        if (down || up) add(down ? MacroOp::KeyStateDown : MacroOp::KeyStateUp).vk = word.vk;
        if (!warnings_) return;
        if (!down && !up) {
            warn(MacroWarningKind::KeyStateWithoutHalf).word = word.word;
        } else if (restLength > 2) {
            // The word and its half have been used, so the warning starts behind them: in
            // LCTRL-DNX at 6 + 2 = 8, with length 1.
            MacroWarning& w = warn(MacroWarningKind::PassedOver, word.word.size() + 2, restLength - 2);
            w.word = word.word;
            w.half = down ? "DN" : "UP";
        }
    }

    // A key name, up to the first blank, and a count after it.
    void keyName() {
        const char16_t* t = text_ + token_;
        size_t nameLength = 0;
        while (nameLength < tokenLength_ && t[nameLength] != u' ') ++nameLength;
        const KeyNameEntry* entry = findKeyName(t, nameLength);
        if (!entry) {
            // An unknown name adds no step; what follows merely looks for a hint to give with the
            // warning.
            if (!warnings_) return;
            // A count written against the name: {ENTER3}.
            size_t digits = nameLength;
            while (digits > 0 && t[digits - 1] >= u'0' && t[digits - 1] <= u'9') --digits;
            // For "{ENTER3}" the name has 6 characters and digits ends at 5, where ENTER is a
            // known name, so the warning carries 5 as the place to split. Names that really end in
            // digits, such as F12, were found above and do not get here.
            const bool countAgainst = digits > 0 && digits < nameLength && findKeyName(t, digits);
            warn(MacroWarningKind::UnknownToken, 0, nameLength).value = countAgainst ? static_cast<int64_t>(digits) : 0;
            return;
        }
        uint16_t count = 1;
        if (nameLength < tokenLength_) {
            // Starts at the blank, which the number reading skips: "{TAB 3}" gives 3. "{TAB }" has
            // a blank but no digits and gives 0, not the default of 1.
            const int32_t value = number(nameLength, MacroNumber::Count);
            // The count is cut to 16 bits, so 65537 types one key and -1 types 65535. The range
            // test below has to use value, since count no longer shows the overflow.
            count = static_cast<uint16_t>(value);
            if (warnings_) {
                if (value < 0 || value > 0xFFFF) {
                    MacroWarning& w = warn(MacroWarningKind::CountWrapped);
                    w.word = entry->name;
                    w.value = value;
                    w.value2 = count;
                } else if (count >= kLongCount) {
                    MacroWarning& w = warn(MacroWarningKind::ManyKeys);
                    w.word = entry->name;
                    w.value = count;
                } else if (count == 0) {
                    warn(MacroWarningKind::CountZero);
                }
            }
        }
        // A row with vk 0 types its character instead of a key code. A count of 0 still produces a
        // step, which carries that 0.
        MacroStep& s = add(entry->vk ? MacroOp::TypeCode : MacroOp::TypeCharacter);
        s.count = count;
        s.value = entry->vk;
        s.character = entry->character;
        if (!warnings_) return;
        if (!entry->vk && keyScan_(entry->character) == platform::NO_KEY) {
            warn(MacroWarningKind::NoKeyForCharacter).character = entry->character;
            // Returns before typed, so a character without a key adds no time to the estimate.
            return;
        }
        typed(count);
    }

    const char16_t* text_;
    size_t end_;
    StepBuffer& steps_;
    KeyScan keyScan_;
    std::vector<MacroWarning>* warnings_;
    // The brace token being read: its source from '{' and its text.
    uint32_t from_ = 0, length_ = 0;
    size_t token_ = 0, tokenLength_ = 0;
    // What the text holds its key up for, as far as the warnings can tell.
    int64_t keyDelay_ = 0, pendingDelay_ = 0, blocked_ = 0;
};

}  // namespace

// The header, then the steps, then the text and a NUL.
struct C_MacroProgram::Block {
    // Starts at 1 for the program that compiled the block; each further copy adds one.
    std::atomic<uint32_t> references{1};
    uint32_t textLength = 0;
    uint32_t stepCount = 0;

    MacroStep* steps() { return reinterpret_cast<MacroStep*>(this + 1); }
    // The text begins where the steps end, so stepCount must be set before this is called.
    char16_t* text() { return reinterpret_cast<char16_t*>(steps() + stepCount); }
    static size_t sizeFor(size_t steps, size_t textLength) {
        static_assert(sizeof(Block) % alignof(MacroStep) == 0 && sizeof(MacroStep) % alignof(char16_t) == 0,
                      "the steps and the text follow the header aligned");
        return sizeof(Block) + steps * sizeof(MacroStep) + (textLength + 1) * sizeof(char16_t);
    }
};

void C_MacroProgram::compile(std::u16string_view text, KeyScan keyScan, std::vector<MacroWarning>* warnings) {
    // Steps are compiled up to the first NUL, yet the block stores the text in full, including
    // what follows it.
    const size_t nul = text.find(u'\0');
    StepBuffer steps;
    Compiler(text.data(), nul == std::u16string_view::npos ? text.size() : nul, steps, keyScan, warnings).run();
    // Allocated after compiling, when the number of steps is known, so one allocation fits
    // everything.
    void* memory = ::operator new(Block::sizeFor(steps.size(), text.size()));
    block_ = new (memory) Block;
    // Both counts go in before the copies below, which find the text's place through stepCount.
    block_->textLength = static_cast<uint32_t>(text.size());
    block_->stepCount = static_cast<uint32_t>(steps.size());
    std::uninitialized_copy(steps.data(), steps.data() + steps.size(), block_->steps());
    // The program owns this copy, so the caller's text may go away; the positions in the steps are
    // the same in both.
    std::copy(text.begin(), text.end(), block_->text());
    block_->text()[text.size()] = u'\0';
}

C_MacroProgram::C_MacroProgram(std::u16string_view text) { compile(text, nullptr, nullptr); }

C_MacroProgram::C_MacroProgram(std::u16string_view text, KeyScan keyScan, std::vector<MacroWarning>& warnings) {
    compile(text, keyScan, &warnings);
}

C_MacroProgram::C_MacroProgram(const C_MacroProgram& other) : block_(other.block_) {
    // Relaxed order is enough: the program being copied holds a reference, so the block cannot
    // disappear meanwhile.
    if (block_) block_->references.fetch_add(1, std::memory_order_relaxed);
}

C_MacroProgram& C_MacroProgram::operator=(const C_MacroProgram& other) {
    // Takes the new reference before giving up the old one, which makes self-assignment harmless;
    // the former block is released when copy goes out of scope.
    C_MacroProgram copy(other);
    std::swap(block_, copy.block_);
    return *this;
}

C_MacroProgram::~C_MacroProgram() {
    // The program that brings the count from 1 to 0 frees the block. The acquire-release order
    // makes the other owners' earlier use of it happen before that.
    if (!block_ || block_->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The block was built by placement new in raw memory, so it is destroyed and freed in two
    // separate steps.
    block_->~Block();  // the steps and the text are trivially destroyed
    ::operator delete(block_);
}

// The view points into the block and is valid only while some program still holds it.
std::u16string_view C_MacroProgram::text() const {
    return block_ ? std::u16string_view(block_->text(), block_->textLength) : std::u16string_view();
}

// Without a block, begin and end are both null, so a loop over the steps runs zero times.
const MacroStep* C_MacroProgram::begin() const { return block_ ? block_->steps() : nullptr; }
const MacroStep* C_MacroProgram::end() const { return block_ ? block_->steps() + block_->stepCount : nullptr; }

// from must not exceed the text's length, or substr throws; a length reaching past the end is cut.
std::string C_MacroProgram::source(uint32_t from, uint32_t length) const {
    return text::toUtf8(WString(text().substr(from, length)));
}

// The step must come from this program, because its position is looked up in this text. A plain
// '+' gives '+' in single quotes, a brace token its own source.
std::string C_MacroProgram::phrase(const MacroStep& step) const {
    const std::u16string_view t = text();
    if (t[step.from] != u'{') return "'" + source(step.from, 1) + "'";
    // A token runs to its '}', or to the end of the text.
    size_t end = step.from + 1;
    while (end < t.size() && t[end] != u'}' && t[end] != u'\0') ++end;
    // Adds one for the closing brace if there is one: for "{TAB 3}" at 0, end is 6 and the length
    // 7.
    return source(step.from, static_cast<uint32_t>(end - step.from + (end < t.size() && t[end] == u'}' ? 1 : 0)));
}

std::vector<std::string> macroWords() {
    std::vector<std::string> words;
    for (size_t i = 0; i < kKeyNameCount; ++i) words.emplace_back(kKeyNames[i].name);
    for (size_t i = 0; i < kBraceCommandCount; ++i) words.emplace_back(kBraceCommands[i].word);
    for (size_t i = 0; i < kKeyStateWordCount; ++i) {
        // A key-state word sends nothing without its half, so it is listed in both complete forms.
        // With the present tables that makes 73 + 14 + 2 * 53 = 193 words.
        words.push_back(std::string(kKeyStateWords[i].word) + "DN");
        words.push_back(std::string(kKeyStateWords[i].word) + "UP");
    }
    return words;
}
