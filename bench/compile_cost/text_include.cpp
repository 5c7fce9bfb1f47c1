// text.h included, nothing of it used: what parsing the header costs.
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <string>
std::string use(const std::string& text) {
    return text + "x";
}
