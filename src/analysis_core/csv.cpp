// CSV export: written to a temporary file beside the target and renamed over it.

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/numtext.hpp"

namespace analysis_core {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

std::string cell_text(const ordered_json& value, bool nested) {
    switch (value.type()) {
        case ordered_json::value_t::null:
            return nested ? "None" : "";
        case ordered_json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case ordered_json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case ordered_json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case ordered_json::value_t::number_float:
            return csv_number(value.get<double>());
        case ordered_json::value_t::string:
            return nested ? detail::quoted(value.get<std::string>()) : value.get<std::string>();
        case ordered_json::value_t::object: {
            std::string out = "{";
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ", ";
                out += detail::quoted(it.key()) + ": " + cell_text(*it, true);
            }
            return out + "}";
        }
        case ordered_json::value_t::array: {
            std::string out = "[";
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ", ";
                out += cell_text(*it, true);
            }
            return out + "]";
        }
        default:
            return value.dump();
    }
}

void put_field(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line.push_back('"');
    for (char c : text) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

std::string csv_text(const std::vector<ordered_json>& rows) {
    std::string out = "\xEF\xBB\xBF";
    const ordered_json& first = rows.front();
    std::vector<std::string> columns;
    for (auto it = first.begin(); it != first.end(); ++it) columns.push_back(it.key());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out.push_back(',');
        put_field(out, columns[i]);
    }
    out += "\r\n";
    for (const ordered_json& row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it)
            if (!first.contains(it.key()))
                throw ValueError(
                    fmt::format("Row has a column that the first row lacks: '{}'", it.key()));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) out.push_back(',');
            const auto cell = row.find(columns[i]);
            if (cell != row.end()) put_field(out, cell_text(*cell, false));
        }
        out += "\r\n";
    }
    return out;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& target) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        for (int n = 0; fd_ < 0; ++n) {
            // A long name is shortened so that the temporary name stays within the name limit.
            path_ = folder / fmt::format(".{}.{}.{}.tmp", target.filename().string().substr(0, 200),
                                         ::getpid(), n);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || n > 100)) fail(target);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    void write_all(const std::string& text, const fs::path& target) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(target);
            done += static_cast<std::size_t>(n);
        }
    }

    void replace(const fs::path& target) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(target);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail(target);
        path_.clear();
    }

  private:
    [[noreturn]] static void fail(const fs::path& target) {
        throw FileError(fmt::format("Cannot write {}: {}", target.string(), std::strerror(errno)));
    }

    fs::path path_;
    int fd_ = -1;
};

}  // namespace

void export_csv(const fs::path& path, const std::vector<ordered_json>& rows) {
    if (rows.empty()) return;
    const std::string text = csv_text(rows);
    // A link is written through, as opening it would, instead of being replaced by a file.
    std::error_code error;
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::weakly_canonical(path, error);
        if (error)
            throw FileError(fmt::format("Cannot write {}: {}", path.string(), error.message()));
    }
    TemporaryFile file(target);
    file.write_all(text, path);
    file.replace(target);
}

}  // namespace analysis_core
