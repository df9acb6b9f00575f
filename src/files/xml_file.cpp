#include "files/xml_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/file_descriptor.hpp"

namespace tolvane {

namespace {

constexpr std::size_t read_size = 1 << 20;

// The parser, freed on every path.
class parser_handle {
public:
    explicit parser_handle(const expat_api* api) : api_(api), parser_(api->parser_create(nullptr)) {}
    parser_handle(const parser_handle&) = delete;
    parser_handle& operator=(const parser_handle&) = delete;
    ~parser_handle() {
        if (parser_ != nullptr) api_->parser_free(parser_);
    }
    XML_Parser get() const { return parser_; }

private:
    const expat_api* api_;
    XML_Parser parser_;
};

}  // namespace

xml_read read_xml_file(const std::string& path, const xml_setup& setup) {
    xml_read out;
    const expat_api* api = expat_library();
    if (api == nullptr) {
        out.outcome = xml_outcome::unavailable;
        return out;
    }
    opened_file opened = open_regular_file(path.c_str(), O_RDONLY);
    switch (opened.outcome) {
    case open_outcome::ok: break;
    case open_outcome::cannot_open:
        out.outcome = xml_outcome::cannot_open;
        out.error = opened.error;
        return out;
    case open_outcome::not_regular: out.outcome = xml_outcome::not_regular; return out;
    }
    const parser_handle parser(api);
    if (parser.get() == nullptr) {
        out.outcome = xml_outcome::cannot_read;
        out.error = ENOMEM;
        return out;
    }
    setup(*api, parser.get());

    std::vector<char> buffer(read_size);
    for (;;) {
        const ssize_t got = ::read(opened.file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            out.outcome = xml_outcome::cannot_read;
            out.error = errno;
            return out;
        }
        const bool last = got == 0;
        if (api->parse(parser.get(), buffer.data(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            out.outcome = xml_outcome::malformed;
            out.line = api->line_number(parser.get());
            out.column = api->column_number(parser.get()) + 1;
            out.message = api->error_string(api->error_code(parser.get()));
            return out;
        }
        if (last) break;
    }
    return out;
}

}  // namespace tolvane
