#include "workloads.h"

#include <cstdint>
#include <random>
#include <type_traits>
#include <utility>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include "baseline.h"

namespace workloads {
namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using gfx::BufferUsage;
using gfx::Dataspace;

using gfx::Bits;

// Keeps a finished string alive as far as the optimiser can tell.
inline void escape(const void* p) {
    asm volatile("" : : "g"(p) : "memory");
}

template <typename Render>
std::size_t consume(Render&& render) {
    std::string text = render();
    escape(text.data());
    return text.size();
}

std::size_t copyAll(const std::vector<std::string>& texts) {
    std::size_t total = 0;
    for (const std::string& text : texts) total += consume([&] { return std::string(text); });
    return total;
}

// A list of values rendered as texts of one kind, under each of the three implementations.
template <typename Value, typename LibraryFn, typename BaselineFn>
Workload makeWorkload(std::string name, std::vector<Value> values, LibraryFn library, BaselineFn baseline) {
    auto textsBy = [values, library, baseline](Impl impl) {
        std::vector<std::string> texts;
        for (const Value& v : values) texts.push_back(impl == Impl::Baseline ? baseline(v) : library(v));
        return texts;
    };
    auto finished = std::make_shared<std::vector<std::string>>(textsBy(Impl::Library));
    auto run = [values, library, baseline, finished](Impl impl) {
        std::size_t total = 0;
        switch (impl) {
            case Impl::Library:
                for (const Value& v : values) total += consume([&] { return library(v); });
                break;
            case Impl::Baseline:
                for (const Value& v : values) total += consume([&] { return baseline(v); });
                break;
            case Impl::Floor:
                total = copyAll(*finished);
                break;
        }
        return total;
    };
    const std::size_t items = values.size();
    return Workload{std::move(name), items, run, textsBy};
}

template <typename E>
Workload flagSets(std::string name, std::vector<Bits<E>> values) {
    return makeWorkload(
        std::move(name), std::move(values), [](Bits<E> v) { return gfx::toString<E>(v); },
        [](Bits<E> v) { return baseline::flagSetText<E>(v); });
}

template <typename E, typename... More>
Workload smallFlagSets(std::string name) {
    // Each item is a (type index, value) pair; 0 to 7 for every listed type.
    std::vector<std::pair<int, int>> values;
    for (int type = 0; type < 1 + static_cast<int>(sizeof...(More)); ++type) {
        for (int v = 0; v < 8; ++v) values.emplace_back(type, v);
    }
    return makeWorkload(
        std::move(name), std::move(values),
        [](std::pair<int, int> item) {
            std::string (*const fns[])(int) = {&gfx::toString<E>, &gfx::toString<More>...};
            return fns[item.first](item.second);
        },
        [](std::pair<int, int> item) {
            std::string (*const fns[])(int) = {&baseline::flagSetText<E>, &baseline::flagSetText<More>...};
            return fns[item.first](item.second);
        });
}

template <typename E>
std::string librarySingleValue(unsigned long long v) {
    return gfx::toString(static_cast<E>(v));
}

template <typename E>
std::string baselineSingleValue(unsigned long long v) {
    return baseline::singleValueText(static_cast<E>(v));
}

// The single-value functions of every type, indexed in the order of gfx::forEachType.
template <typename List>
struct SingleValueRenderers;
template <typename... E>
struct SingleValueRenderers<gfx::TypeList<E...>> {
    using Render = std::string (*)(unsigned long long);
    static constexpr Render kLibrary[] = {&librarySingleValue<E>...};
    static constexpr Render kBaseline[] = {&baselineSingleValue<E>...};
};

// Single values of every type: every member value of each type and as many values that no
// member has, so that named and unnamed values are equally represented.
Workload singleValues() {
    std::vector<std::pair<int, unsigned long long>> values;
    int type = 0;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        using U = std::make_unsigned_t<Bits<E>>;
        std::size_t named = 0;
        for (const auto& member : gfx::members<E>()) {
            values.emplace_back(type, static_cast<U>(member.value));
            ++named;
        }
        // Unnamed values: above every member value, with the top bit set, and one below.
        for (std::size_t i = 0; i < named; ++i) {
            const U unnamed = i % 2 == 0 ? static_cast<U>(U{0x7000} + i) : static_cast<U>(~U{0} - i);
            values.emplace_back(type, unnamed);
        }
        ++type;
    });
    using Renderers = SingleValueRenderers<gfx::Types>;
    return makeWorkload(
        "single_values", std::move(values),
        [](std::pair<int, unsigned long long> item) { return Renderers::kLibrary[item.first](item.second); },
        [](std::pair<int, unsigned long long> item) { return Renderers::kBaseline[item.first](item.second); });
}

Workload hexStrings() {
    std::vector<int> values;
    std::mt19937 random(12345);
    for (int i = 0; i < 1024; ++i) values.push_back(static_cast<int>(random() >> (random() % 32)));
    return makeWorkload(
        "to_hex_string", std::move(values), [](int v) { return korvane::hardware::details::toHexString(v, true); },
        [](int v) { return baseline::toHexString(v, true); });
}

int ds(Dataspace d) {
    return static_cast<int>(d);
}
unsigned long long bu(BufferUsage u) {
    return static_cast<unsigned long long>(u);
}

std::vector<Workload> build() {
    std::vector<Workload> list;
    list.push_back(flagSets<Dataspace>(
        "dataspace_flags",
        {ds(Dataspace::V0_SRGB), ds(Dataspace::V0_SRGB_LINEAR), ds(Dataspace::V0_SCRGB), ds(Dataspace::V0_BT709),
         ds(Dataspace::V0_JFIF), ds(Dataspace::V0_BT601_625), ds(Dataspace::V0_BT601_525), ds(Dataspace::DCI_P3),
         ds(Dataspace::DISPLAY_P3), ds(Dataspace::ADOBE_RGB), ds(Dataspace::BT2020), ds(Dataspace::BT2020_PQ),
         ds(Dataspace::SRGB), ds(Dataspace::SRGB_LINEAR), ds(Dataspace::DEPTH), ds(Dataspace::SENSOR), 0, -1}));
    list.push_back(flagSets<BufferUsage>(
        "buffer_usage_flags",
        {bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::GPU_RENDER_TARGET) | bu(BufferUsage::COMPOSER_OVERLAY),
         bu(BufferUsage::CPU_READ_OFTEN) | bu(BufferUsage::CPU_WRITE_OFTEN) | bu(BufferUsage::GPU_TEXTURE),
         bu(BufferUsage::CPU_READ_RARELY) | bu(BufferUsage::CPU_WRITE_RARELY) | bu(BufferUsage::GPU_TEXTURE) |
             bu(BufferUsage::COMPOSER_CLIENT_TARGET),
         bu(BufferUsage::CAMERA_OUTPUT) | bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::CPU_READ_OFTEN),
         bu(BufferUsage::CAMERA_INPUT) | bu(BufferUsage::CAMERA_OUTPUT),
         bu(BufferUsage::VIDEO_ENCODER) | bu(BufferUsage::GPU_RENDER_TARGET),
         bu(BufferUsage::VIDEO_DECODER) | bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::PROTECTED),
         bu(BufferUsage::COMPOSER_CURSOR) | bu(BufferUsage::CPU_WRITE_OFTEN),
         bu(BufferUsage::GPU_DATA_BUFFER) | bu(BufferUsage::CPU_READ_OFTEN),
         bu(BufferUsage::SENSOR_DIRECT_DATA) | bu(BufferUsage::CPU_READ_OFTEN),
         bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::VENDOR_MASK_HI),
         bu(BufferUsage::GPU_RENDER_TARGET) | 0x10000000ULL | 0x1000000000000ULL, 0}));
    list.push_back(smallFlagSets<gfx::Transform, gfx::ColorTransform, gfx::Hdr>("small_flags"));
    list.push_back(singleValues());
    list.push_back(hexStrings());
    return list;
}

}  // namespace

const std::vector<Workload>& all() {
    static const std::vector<Workload> list = build();
    return list;
}

std::string firstMismatch() {
    for (const Workload& workload : all()) {
        const auto library = workload.texts(Impl::Library);
        const auto base = workload.texts(Impl::Baseline);
        for (std::size_t i = 0; i < library.size(); ++i) {
            if (library[i] != base[i]) {
                return workload.name + " item " + std::to_string(i) + ": library \"" + library[i] + "\", baseline \"" +
                       base[i] + "\"";
            }
        }
    }
    return {};
}

}  // namespace workloads
