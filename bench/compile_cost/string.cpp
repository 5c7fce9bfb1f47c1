// The reference: a translation unit that uses only <string>.
#include <string>

std::string use(const std::string& text) {
    return text + "x";
}
