// Calls that must not compile, one per KGC_CASE_<name>; each must fail with the message that the test
// (tests/CMakeLists.txt) names, never compile and fail later at link or load time.

#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstdint>
#include <string>

#if defined(KGC_CASE_FmtFlagSetOfNotAPackageEnumeration)
#include <korvane/hardware/graphics/common/1.0/fmt.h>
#endif
#if defined(KGC_CASE_StdFormatFlagSetOfNotAPackageEnumeration) ||                                                 \
    defined(KGC_CASE_StdFormatSixtyFourBitsForTransform) || defined(KGC_CASE_FormatWithoutExperimentalLibrary) || \
    defined(KGC_CASE_FormatWithoutFormatHeader)
#include <korvane/hardware/graphics/common/1.0/format.h>
#endif

using namespace korvane::hardware::graphics::common::V1_0;

void wrongCall() {
#if defined(KGC_CASE_IntForBufferUsage)  // an int for the 64-bit type
    auto text = toString<BufferUsage>(0);
#elif defined(KGC_CASE_SixtyFourBitsForTransform)  // a 64-bit value for a 32-bit type
    auto text = toString<Transform>(5ULL);
#elif defined(KGC_CASE_NotAPackageEnumeration)     // not one of the package's enumerations
    auto text = toString<int>(5);
#elif defined(KGC_CASE_WiderIntegerFor32BitType)   // a wider signed integer for a 32-bit type
    auto text = toString<Dataspace>(std::int64_t{5});
#elif defined(KGC_CASE_NarrowerSignedInteger)      // a narrower signed integer would be sign-extended
    auto text = toString<Transform>(static_cast<short>(-1));
#elif defined(KGC_CASE_MemberWhereABitSetBelongs)  // a member where a bit set belongs
    auto text = toString<Transform>(Transform::ROT_90);
#elif defined(KGC_CASE_AppendIntForBufferUsage)    // the text forms take what toString<T>(bits) takes
    std::string text;
    appendTo<BufferUsage>(text, 0);
#elif defined(KGC_CASE_ToCharsSixtyFourBitsForTransform)
    char buffer[64];
    auto text = toChars<Transform>(buffer, buffer + sizeof buffer, 5ULL);
#elif defined(KGC_CASE_FlagSetOfNotAPackageEnumeration)
    auto text = flagSet<int>(5);
#elif defined(KGC_CASE_LongestTextSizeOfNotAPackageEnumeration)
    char text[kLongestTextSize<int>];
#elif defined(KGC_CASE_AppendMemberWhereABitSetBelongs)  // every form: a member is no bit set
    std::string text;
    appendTo<Transform>(text, Transform::ROT_90);
#elif defined(KGC_CASE_ToCharsMemberWhereABitSetBelongs)
    char buffer[64];
    auto text = toChars<Transform>(buffer, buffer + sizeof buffer, Transform::ROT_180);
#elif defined(KGC_CASE_FlagSetOfAMember)
    auto text = flagSet<Transform>(Transform::ROT_90);
#elif defined(KGC_CASE_AppendAPointer)
    std::string text;
    appendTo<BufferUsage>(text, "0x4");
#elif defined(KGC_CASE_FmtFlagSetOfNotAPackageEnumeration)
    auto text = fmt::format("{}", FlagSet<int>{5});
#elif defined(KGC_CASE_StdFormatFlagSetOfNotAPackageEnumeration)
    auto text = std::format("{}", FlagSet<int>{5});
#elif defined(KGC_CASE_StdFormatSixtyFourBitsForTransform)
    auto text = std::format("{}", flagSet<Transform>(5ULL));
#elif defined(KGC_CASE_IgnoredToChars)
    char buffer[64];
    toChars(buffer, buffer + sizeof buffer, Hdr::HLG);
    int text = 0;
#elif defined(KGC_CASE_IgnoredText)         // an ignored text
    toString(Hdr::HLG);
    int text = 0;
#elif defined(KGC_CASE_IgnoredParseResult)  // an ignored parse result
    parseFlagSet<Hdr>("HLG");
    int text = 0;
#elif defined(KGC_CASE_FormatWithoutExperimentalLibrary) || \
    defined(KGC_CASE_FormatWithoutFormatHeader)  // format.h's message is the one error: nothing after it is read
    auto text = std::format("{}", Hdr::HLG);
#endif
    static_cast<void>(text);
}
