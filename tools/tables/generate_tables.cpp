// Writes detail/tables.h: the renderer's compiled tables of the package's types as constant data,
// derived here by compile() from the member lists.
//
//   kgc_generate_tables > include/korvane/hardware/graphics/common/1.0/detail/tables.h
//   kgc_generate_tables --check include/.../detail/tables.h   # exit status 1 when it differs
//
// Built with KORVANE_GFX_V1_0_DERIVE_TABLES, so that it derives the tables even when the committed
// file no longer matches the member lists.

#include <korvane/hardware/graphics/common/1.0/detail/render.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;

constexpr std::size_t kLineWidth = 120;

// Lines of items, each line as full as fits, indented by `indent`.
class Wrapper {
public:
    Wrapper(std::string& out, std::size_t indent) : out_(out), indent_(indent) {}

    void item(const std::string& text) {
        if (column_ != 0 && column_ + 1 + text.size() > kLineWidth) {
            out_ += '\n';
            column_ = 0;
        }
        if (column_ == 0) {
            out_.append(indent_, ' ');
            column_ = indent_;
        } else {
            out_ += ' ';
            ++column_;
        }
        out_ += text;
        column_ += text.size();
    }

    // The next item starts a new line.
    void restart() { column_ = kLineWidth; }

private:
    std::string& out_;
    std::size_t indent_;
    std::size_t column_ = 0;
};

std::string hexNumber(unsigned long long value) {
    char text[24];
    (void)std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

// A string literal of `text`, cut into literals of one line each after " | " or ")".
void writeCharacters(std::string& out, std::string_view text) {
    Wrapper lines(out, 8);
    std::string piece;
    auto flush = [&] {
        if (!piece.empty()) lines.item('"' + piece + '"');
        piece.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\\' || c < 0x20 || c > 0x7e) {
            std::cerr << "kgc_generate_tables: a member text holds a character a literal would need to escape\n";
            std::exit(1);
        }
        piece += c;
        if (c == ')' || (c == '|' && i + 1 < text.size() && text[i + 1] == ' ')) {
            if (c == '|') piece += text[++i];
            if (piece.size() > 40) flush();
        }
    }
    flush();
}

// A field's initializer: a number, or a braced list, one line of numbers per innermost array.
template <typename T>
std::string initializer(const T& value, std::size_t indent) {
    if constexpr (!std::is_array_v<T>) {
        return std::string(indent, ' ') + hexNumber(static_cast<unsigned long long>(value));
    } else if constexpr (!std::is_array_v<std::remove_extent_t<T>>) {
        std::string out;
        Wrapper lines(out, indent);
        for (std::size_t i = 0; i < std::extent_v<T>; ++i) {
            lines.item((i == 0 ? "{" : "") + initializer(value[i], 0) + (i + 1 == std::extent_v<T> ? "}" : ","));
        }
        return out;
    } else {
        // Elements that fit on a line share lines; longer ones start lines of their own.
        std::string out;
        Wrapper lines(out, indent);
        lines.item("{");
        for (std::size_t i = 0; i < std::extent_v<T>; ++i) {
            std::string element = initializer(value[i], indent + 4) + (i + 1 == std::extent_v<T> ? "}" : ",");
            if (element.find('\n') == std::string::npos) {
                lines.item(element.substr(element.find_first_not_of(' ')));
            } else {
                out += '\n' + element;
                lines.restart();
            }
        }
        return out;
    }
}

template <typename Info>
void writeTable(std::string& out) {
    using E = typename Info::Type;
    const std::string info = "EnumInfo<" + std::string(gfx::typeName<E>()) + ">";
    constexpr auto sizes = gfx::detail::poolSizes<Info>();
    static constexpr auto table = gfx::detail::compile<Info>();
    out += "template <>\ninline constexpr PoolSizes kPoolSizes<" + info + "> = {";
    const auto all = sizes.all();
    for (std::size_t i = 0; i < all.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(all[i]);
    out += "};\n";
    out += "template <>\ninline constexpr CompiledTable<" + info + "> kTable<" + info + "> = {\n";
    gfx::detail::forEachField(
        [&](const char* name, const auto& field) {
            out += "    // ";
            out += name;
            out += '\n';
            using Field = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
            if constexpr (std::is_same_v<std::remove_all_extents_t<Field>, char>) {
                // Up to the last character that is not NUL: the rest of the array is zero.
                std::string_view text(field, sizeof field);
                text = text.substr(0, text.find_last_not_of('\0') + 1);
                writeCharacters(out, text);
                out += ",\n";
            } else {
                out += initializer(field, 4) + ",\n";
            }
        },
        table);
    out += "};\n\n";
}

std::string header() {
    std::string out =
        "// Generated by tools/tables/generate_tables.cpp from the member lists: the renderer's compiled tables\n"
        "// (render.h) as constant data, so that a consumer's compiler reads them instead of deriving them.\n"
        "// Do not edit: `cmake --build build --target update-tables` writes it again after a member list\n"
        "// changes, and the library does not build while it differs from the derivation.\n"
        "// clang-format off\n\n"
        "#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_TABLES_H\n"
        "#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_TABLES_H\n\n"
        "#include <korvane/hardware/graphics/common/1.0/detail/render.h>\n\n"
        "namespace korvane::hardware::graphics::common::V1_0::detail {\n\n";
    gfx::forEachType([&](auto tag) { writeTable<gfx::EnumInfo<typename decltype(tag)::type>>(out); });
    out +=
        "}  // namespace korvane::hardware::graphics::common::V1_0::detail\n\n"
        "#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_TABLES_H\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = header();
    if (argc == 3 && std::string_view(argv[1]) == "--check") {
        std::ifstream file(argv[2], std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (committed == text) return 0;
        std::cerr << argv[2]
                  << " is not what the member lists give: run `cmake --build <build> --target update-tables`\n";
        return 1;
    }
    if (argc != 1) {
        std::cerr << "usage: kgc_generate_tables [--check FILE]\n";
        return 2;
    }
    std::cout << text;
    return std::cout.flush() ? 0 : 1;
}
