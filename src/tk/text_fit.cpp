#include "tk/text_fit.hpp"

#include <algorithm>
#include <cctype>

namespace tk {

namespace {

constexpr std::string_view ELLIPSIS = "…";

bool starts_code_point(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The byte counts at which `text` may be cut without splitting a character.
std::vector<std::size_t> cut_points(std::string_view text) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at <= text.size(); ++at)
        if (at == text.size() || starts_code_point(text[at])) cuts.push_back(at);
    return cuts;
}

// A word that follows a number and reads as its unit ("m/s", "N", "%").
bool is_unit_after(const std::string& before, const std::string& word) {
    if (before.empty() || word.empty()) return false;
    const auto last = static_cast<unsigned char>(before.back());
    const auto first = static_cast<unsigned char>(word.front());
    return std::isdigit(last) && (std::isalpha(first) || first == '%');
}

class Breaker {
  public:
    Breaker(int room, const Measure& measure) : room_(room), measure_(measure) {}

    // Places `word` after what the current line holds, on a new line when it does
    // not fit there; a group of glued words that fits no line goes word by word.
    void place(const std::string& word) {
        if (!open_) {
            start(word);
            return;
        }
        std::string longer = line_ + " " + word;
        if (measure_(longer) <= room_) {
            line_ = std::move(longer);
            return;
        }
        end_line();
        start(word);
    }

    void end_paragraph() { end_line(); }

    std::vector<std::string> take() { return std::move(lines_); }

  private:
    void start(const std::string& word) {
        open_ = true;
        if (measure_(word) <= room_) {
            line_ = word;
            return;
        }
        if (const auto blank = word.find(' '); blank != std::string::npos) {
            start(word.substr(0, blank));
            place(word.substr(blank + 1));
            return;
        }
        // Broken between characters, at least one a line, as Tk does.
        std::string_view rest = word;
        for (;;) {
            const auto cuts = cut_points(rest);
            std::size_t fit = cuts.front();
            for (std::size_t cut : cuts) {
                if (measure_(rest.substr(0, cut)) > room_) break;
                fit = cut;
            }
            line_ = std::string(rest.substr(0, fit));
            rest.remove_prefix(fit);
            if (rest.empty()) return;
            end_line();
            open_ = true;
        }
    }

    void end_line() {
        lines_.push_back(std::move(line_));
        line_.clear();
        open_ = false;
    }

    int room_;
    const Measure& measure_;
    std::vector<std::string> lines_;
    std::string line_;
    bool open_ = false;
};

}  // namespace

std::string with_ellipsis(const std::string& line, int room, const Measure& measure) {
    std::vector<std::size_t> cuts{0};
    for (std::size_t cut : cut_points(line)) cuts.push_back(cut);
    std::size_t low = 0, high = cuts.size() - 1;  // cuts[low] fits
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        const std::string candidate = line.substr(0, cuts[mid]) + std::string(ELLIPSIS);
        if (measure(candidate) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    std::string kept = line.substr(0, cuts[low]);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept + std::string(ELLIPSIS);
}

std::string FittedText::joined() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

FittedText fit_text(std::string_view text, int room, int most, bool glue, const Measure& measure) {
    Breaker breaker(room, measure);
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::vector<std::string> words;
        std::size_t word_at = at;
        for (;;) {
            const std::size_t blank = std::min(text.find(' ', word_at), end);
            std::string word(text.substr(word_at, blank - word_at));
            if (glue && !words.empty() && is_unit_after(words.back(), word))
                words.back() += " " + word;
            else
                words.push_back(std::move(word));
            if (blank >= end) break;
            word_at = blank + 1;
        }
        for (const auto& word : words) breaker.place(word);
        breaker.end_paragraph();
        if (end >= text.size()) break;
        at = end + 1;
    }
    FittedText fitted{breaker.take(), false};
    if (most > 0 && fitted.lines.size() > static_cast<std::size_t>(most)) {
        fitted.lines.resize(static_cast<std::size_t>(most));
        fitted.lines.back() = with_ellipsis(fitted.lines.back(), room, measure);
        fitted.shortened = true;
    }
    return fitted;
}

std::string label_font(Interp& tk, const std::string& label) {
    std::string font = tk.text(label, "cget", "-font");
    if (font.empty() && tk.text("winfo", "class", label) == "TLabel") {
        std::string style = tk.text(label, "cget", "-style");
        font = tk.text("ttk::style", "lookup", style.empty() ? "TLabel" : style, "-font");
    }
    return font.empty() ? "TkDefaultFont" : font;
}

FittedText fit_text(Interp& tk, const std::string& font, std::string_view text, int room, int most,
                    bool glue) {
    return fit_text(text, room, most, glue, [&](std::string_view line) {
        // -displayof first, so that a line such as "-d" is never taken for it.
        return tk.to_int(tk.call("font", "measure", font, "-displayof", ".", line));
    });
}

namespace {

// Sets `label`'s wrap length to `room`, then narrows it by what the label still
// asks for past the room, until it asks for no more.
void wrap_within(Interp& tk, const std::string& label, int room) {
    for (int wrap = room; wrap > 1;) {
        tk.call(label, "configure", "-wraplength", wrap);
        const int over = tk.to_int(tk.call("winfo", "reqwidth", label)) - room;
        if (over <= 0) break;
        wrap -= over;
    }
}

}  // namespace

// Reads: the label's width (and, within the width, its requested width).
// Changes: its -wraplength, only when the width moved.
Binding wrap_at_own_width(Interp& tk, const std::string& label, WrapOptions options) {
    std::function<void()> rewrap = [&tk, label, options, wrapped_at = 0]() mutable {
        const int room = tk.to_int(tk.call("winfo", "width", label));
        if (room <= 1) return;
        if (!options.within_width) {
            if (tk.text(label, "cget", "-wraplength") != std::to_string(room))
                tk.call(label, "configure", "-wraplength", room);
            return;
        }
        // The wrap length may end below the width, so the width it was made for is kept.
        if (room == wrapped_at) return;
        wrapped_at = room;
        wrap_within(tk, label, room);
    };
    return Binding(tk, label, "<Configure>", std::move(rewrap));
}

FittedLabel::FittedLabel(Interp& tk, std::string path, Options options, int room)
    : tk_(tk), path_(std::move(path)), options_(options), room_(std::max(room, 1)) {
    text_ = tk_.text(path_, "cget", "-text");
    refit();
}

void FittedLabel::set_text(std::string text) {
    text_ = std::move(text);
    refit();
}

void FittedLabel::set_room(int room, std::optional<int> most) {
    room_ = std::max(room, 1);
    if (most) options_.most = std::max(*most, 1);
    refit();
}

// Reads: the label's font. Changes: its -text and -wraplength. Reports: a
// shortened text through `on_shortened`.
void FittedLabel::refit() {
    const std::string font = label_font(tk_, path_);
    FittedText fitted = fit_text(tk_, font, text_, room_, options_.most, options_.glue);
    // Where the program's breaks are Tk's own, the label keeps the text as it is.
    bool own_breaks = options_.fixed_height || fitted.shortened;
    if (options_.glue && !own_breaks)
        own_breaks = fit_text(tk_, font, text_, room_, options_.most, false).lines != fitted.lines;
    if (options_.fixed_height)
        while (fitted.lines.size() < static_cast<std::size_t>(options_.most))
            fitted.lines.emplace_back();
    // The wrap length stays as a net: each line is no wider, so Tk breaks none.
    tk_.call(path_, "configure", "-text", own_breaks ? fitted.joined() : text_, "-wraplength",
             room_);
    if (fitted.shortened && on_shortened) on_shortened(text_);
}

}  // namespace tk
