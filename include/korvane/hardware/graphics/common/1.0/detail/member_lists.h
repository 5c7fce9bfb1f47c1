// The package's enumerations and their member lists, in declaration order.
//
// Each member list is an X-macro: `KORVANE_GFX_V1_0_<TYPE>_MEMBERS(X)` expands to one `X(NAME, VALUE)`
// per member. The enumerations in types.h and the member tables in members.h are both expanded from
// these lists, so a member's identifier, its text and its value cannot drift apart. The order is part
// of the interface: both rendering functions walk the members in exactly this order.
//
// `KORVANE_GFX_V1_0_TYPES(X)` expands to one `X(Enum, MEMBER_LIST, KIND)` per enumeration: the one list
// of types that every table, test, fuzzer, benchmark and command table is derived from. KIND says how
// a value is read: `Codes` (one member names the whole value) or `BitSet` (flags, fields and masks).
//
// Not meant to be included directly; include types.h or members.h.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_MEMBER_LISTS_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_MEMBER_LISTS_H

// clang-format off

#define KORVANE_GFX_V1_0_PIXEL_FORMAT_MEMBERS(X) \
    X(RGBA_8888, 0x1)                             \
    X(RGBX_8888, 0x2)                             \
    X(RGB_888, 0x3)                               \
    X(RGB_565, 0x4)                               \
    X(BGRA_8888, 0x5)                             \
    X(YCBCR_422_SP, 0x10)                         \
    X(YCRCB_420_SP, 0x11)                         \
    X(YCBCR_422_I, 0x14)                          \
    X(RGBA_FP16, 0x16)                            \
    X(RAW16, 0x20)                                \
    X(BLOB, 0x21)                                 \
    X(IMPLEMENTATION_DEFINED, 0x22)               \
    X(YCBCR_420_888, 0x23)                        \
    X(RAW_OPAQUE, 0x24)                           \
    X(RAW10, 0x25)                                \
    X(RAW12, 0x26)                                \
    X(RGBA_1010102, 0x2b)                         \
    X(Y8, 0x20203859)  /* 'Y' '8' ' ' ' ' */      \
    X(Y16, 0x20363159) /* 'Y' '1' '6' ' ' */      \
    X(YV12, 0x32315659) /* 'Y' 'V' '1' '2' */

#define KORVANE_GFX_V1_0_BUFFER_USAGE_MEMBERS(X) \
    X(CPU_READ_MASK, 0xfULL)                      \
    X(CPU_READ_NEVER, 0x0ULL)                     \
    X(CPU_READ_RARELY, 0x2ULL)                    \
    X(CPU_READ_OFTEN, 0x3ULL)                     \
    X(CPU_WRITE_MASK, 0xf0ULL)                    \
    X(CPU_WRITE_NEVER, 0x0ULL)                    \
    X(CPU_WRITE_RARELY, 0x20ULL)                  \
    X(CPU_WRITE_OFTEN, 0x30ULL)                   \
    X(GPU_TEXTURE, 0x100ULL)                      \
    X(GPU_RENDER_TARGET, 0x200ULL)                \
    X(COMPOSER_OVERLAY, 0x800ULL)                 \
    X(COMPOSER_CLIENT_TARGET, 0x1000ULL)          \
    X(PROTECTED, 0x4000ULL)                       \
    X(COMPOSER_CURSOR, 0x8000ULL)                 \
    X(VIDEO_ENCODER, 0x10000ULL)                  \
    X(CAMERA_OUTPUT, 0x20000ULL)                  \
    X(CAMERA_INPUT, 0x40000ULL)                   \
    X(FORGECOMPUTE, 0x100000ULL)                  \
    X(VIDEO_DECODER, 0x400000ULL)                 \
    X(SENSOR_DIRECT_DATA, 0x800000ULL)            \
    X(GPU_DATA_BUFFER, 0x1000000ULL)              \
    X(VENDOR_MASK, 0xf0000000ULL)                 \
    X(VENDOR_MASK_HI, 0xffff000000000000ULL)

#define KORVANE_GFX_V1_0_TRANSFORM_MEMBERS(X) \
    X(FLIP_H, 0x1)                             \
    X(FLIP_V, 0x2)                             \
    X(ROT_90, 0x4)                             \
    X(ROT_180, 0x3)                            \
    X(ROT_270, 0x7)

// Bits 16-21 hold the standard, 22-26 the transfer function and 27-29 the range; the *_SHIFT
// members are plain bit positions, and the small values below bit 16 stand outside the fields.
#define KORVANE_GFX_V1_0_DATASPACE_MEMBERS(X)  \
    X(UNKNOWN, 0x0)                             \
    X(ARBITRARY, 0x1)                           \
    X(STANDARD_SHIFT, 16)                       \
    X(STANDARD_MASK, 0x3f0000)                  \
    X(STANDARD_UNSPECIFIED, 0x0)                \
    X(STANDARD_BT709, 0x10000)                  \
    X(STANDARD_BT601_625, 0x20000)              \
    X(STANDARD_BT601_625_UNADJUSTED, 0x30000)   \
    X(STANDARD_BT601_525, 0x40000)              \
    X(STANDARD_BT601_525_UNADJUSTED, 0x50000)   \
    X(STANDARD_BT2020, 0x60000)                 \
    X(STANDARD_BT2020_CONSTANT_LUMINANCE, 0x70000) \
    X(STANDARD_BT470M, 0x80000)                 \
    X(STANDARD_FILM, 0x90000)                   \
    X(STANDARD_DCI_P3, 0xa0000)                 \
    X(STANDARD_ADOBE_RGB, 0xb0000)              \
    X(TRANSFER_SHIFT, 22)                       \
    X(TRANSFER_MASK, 0x7c00000)                 \
    X(TRANSFER_UNSPECIFIED, 0x0)                \
    X(TRANSFER_LINEAR, 0x400000)                \
    X(TRANSFER_SRGB, 0x800000)                  \
    X(TRANSFER_SMPTE_170M, 0xc00000)            \
    X(TRANSFER_GAMMA2_2, 0x1000000)             \
    X(TRANSFER_GAMMA2_6, 0x1400000)             \
    X(TRANSFER_GAMMA2_8, 0x1800000)             \
    X(TRANSFER_ST2084, 0x1c00000)               \
    X(TRANSFER_HLG, 0x2000000)                  \
    X(RANGE_SHIFT, 27)                          \
    X(RANGE_MASK, 0x38000000)                   \
    X(RANGE_UNSPECIFIED, 0x0)                   \
    X(RANGE_FULL, 0x8000000)                    \
    X(RANGE_LIMITED, 0x10000000)                \
    X(RANGE_EXTENDED, 0x18000000)               \
    X(SRGB_LINEAR, 0x200)                       \
    X(V0_SRGB_LINEAR, 0x8410000)                \
    X(V0_SCRGB_LINEAR, 0x18410000)              \
    X(SRGB, 0x201)                              \
    X(V0_SRGB, 0x8810000)                       \
    X(V0_SCRGB, 0x18810000)                     \
    X(JFIF, 0x101)                              \
    X(V0_JFIF, 0x8c20000)                       \
    X(BT601_625, 0x102)                         \
    X(V0_BT601_625, 0x10c20000)                 \
    X(BT601_525, 0x103)                         \
    X(V0_BT601_525, 0x10c40000)                 \
    X(BT709, 0x104)                             \
    X(V0_BT709, 0x10c10000)                     \
    X(DCI_P3_LINEAR, 0x84a0000)                 \
    X(DCI_P3, 0x94a0000)                        \
    X(DISPLAY_P3_LINEAR, 0x84a0000)             \
    X(DISPLAY_P3, 0x88a0000)                    \
    X(ADOBE_RGB, 0x90b0000)                     \
    X(BT2020_LINEAR, 0x8460000)                 \
    X(BT2020, 0x8c60000)                        \
    X(BT2020_PQ, 0x9c60000)                     \
    X(DEPTH, 0x1000)                            \
    X(SENSOR, 0x1001)

#define KORVANE_GFX_V1_0_COLOR_MODE_MEMBERS(X) \
    X(NATIVE, 0)                                \
    X(STANDARD_BT601_625, 1)                    \
    X(STANDARD_BT601_625_UNADJUSTED, 2)         \
    X(STANDARD_BT601_525, 3)                    \
    X(STANDARD_BT601_525_UNADJUSTED, 4)         \
    X(STANDARD_BT709, 5)                        \
    X(DCI_P3, 6)                                \
    X(SRGB, 7)                                  \
    X(ADOBE_RGB, 8)                             \
    X(DISPLAY_P3, 9)

#define KORVANE_GFX_V1_0_COLOR_TRANSFORM_MEMBERS(X) \
    X(IDENTITY, 0)                                   \
    X(ARBITRARY_MATRIX, 1)                           \
    X(VALUE_INVERSE, 2)                              \
    X(GRAYSCALE, 3)                                  \
    X(CORRECT_PROTANOPIA, 4)                         \
    X(CORRECT_DEUTERANOPIA, 5)                       \
    X(CORRECT_TRITANOPIA, 6)

#define KORVANE_GFX_V1_0_HDR_MEMBERS(X) \
    X(DOLBY_VISION, 1)                   \
    X(HDR10, 2)                          \
    X(HLG, 3)

#define KORVANE_GFX_V1_0_TYPES(X)                                      \
    X(PixelFormat, KORVANE_GFX_V1_0_PIXEL_FORMAT_MEMBERS, Codes)         \
    X(BufferUsage, KORVANE_GFX_V1_0_BUFFER_USAGE_MEMBERS, BitSet)        \
    X(Transform, KORVANE_GFX_V1_0_TRANSFORM_MEMBERS, BitSet)             \
    X(Dataspace, KORVANE_GFX_V1_0_DATASPACE_MEMBERS, BitSet)             \
    X(ColorMode, KORVANE_GFX_V1_0_COLOR_MODE_MEMBERS, Codes)             \
    X(ColorTransform, KORVANE_GFX_V1_0_COLOR_TRANSFORM_MEMBERS, Codes)   \
    X(Hdr, KORVANE_GFX_V1_0_HDR_MEMBERS, Codes)

// How a bit set's bits are read as fields, for views that show a value field by field (the
// gfxcommon command's): `KORVANE_GFX_V1_0_FIELD_LAYOUTS(X)` expands to one `X(Enum, FIELDS)` per
// bit-set type, and FIELDS(FIELD) to one `FIELD(label, MASK, CODES)` per field, where CODES(CODE)
// names the members that are the field's codes, one `CODE(NAME)` each (none for a field of plain
// bits, such as the vendor bits). A member whose value is a single bit outside every field is a
// flag; any other member outside the fields (a combination, a mask, a bit position) is neither.
#define KORVANE_GFX_V1_0_NO_CODES(CODE)

#define KORVANE_GFX_V1_0_BUFFER_USAGE_CPU_READ_CODES(CODE) \
    CODE(CPU_READ_NEVER) CODE(CPU_READ_RARELY) CODE(CPU_READ_OFTEN)
#define KORVANE_GFX_V1_0_BUFFER_USAGE_CPU_WRITE_CODES(CODE) \
    CODE(CPU_WRITE_NEVER) CODE(CPU_WRITE_RARELY) CODE(CPU_WRITE_OFTEN)
#define KORVANE_GFX_V1_0_BUFFER_USAGE_FIELDS(FIELD)                                  \
    FIELD(cpu_read, 0xfULL, KORVANE_GFX_V1_0_BUFFER_USAGE_CPU_READ_CODES)             \
    FIELD(cpu_write, 0xf0ULL, KORVANE_GFX_V1_0_BUFFER_USAGE_CPU_WRITE_CODES)          \
    FIELD(vendor, 0xf0000000ULL, KORVANE_GFX_V1_0_NO_CODES)                           \
    FIELD(vendor_hi, 0xffff000000000000ULL, KORVANE_GFX_V1_0_NO_CODES)

#define KORVANE_GFX_V1_0_TRANSFORM_FIELDS(FIELD)

// Bits 0-15 hold the small values outside the three colour fields, as one code; the *_SHIFT
// members are bit positions and belong to no field.
#define KORVANE_GFX_V1_0_DATASPACE_LOW_CODES(CODE) \
    CODE(ARBITRARY) CODE(SRGB_LINEAR) CODE(SRGB) CODE(JFIF) CODE(BT601_625) CODE(BT601_525) CODE(BT709) \
    CODE(DEPTH) CODE(SENSOR)
#define KORVANE_GFX_V1_0_DATASPACE_STANDARD_CODES(CODE) \
    CODE(STANDARD_UNSPECIFIED) CODE(STANDARD_BT709) CODE(STANDARD_BT601_625) CODE(STANDARD_BT601_625_UNADJUSTED) \
    CODE(STANDARD_BT601_525) CODE(STANDARD_BT601_525_UNADJUSTED) CODE(STANDARD_BT2020) \
    CODE(STANDARD_BT2020_CONSTANT_LUMINANCE) CODE(STANDARD_BT470M) CODE(STANDARD_FILM) CODE(STANDARD_DCI_P3) \
    CODE(STANDARD_ADOBE_RGB)
#define KORVANE_GFX_V1_0_DATASPACE_TRANSFER_CODES(CODE) \
    CODE(TRANSFER_UNSPECIFIED) CODE(TRANSFER_LINEAR) CODE(TRANSFER_SRGB) CODE(TRANSFER_SMPTE_170M) \
    CODE(TRANSFER_GAMMA2_2) CODE(TRANSFER_GAMMA2_6) CODE(TRANSFER_GAMMA2_8) CODE(TRANSFER_ST2084) CODE(TRANSFER_HLG)
#define KORVANE_GFX_V1_0_DATASPACE_RANGE_CODES(CODE) \
    CODE(RANGE_UNSPECIFIED) CODE(RANGE_FULL) CODE(RANGE_LIMITED) CODE(RANGE_EXTENDED)
#define KORVANE_GFX_V1_0_DATASPACE_FIELDS(FIELD)                           \
    FIELD(standard, 0x3f0000, KORVANE_GFX_V1_0_DATASPACE_STANDARD_CODES)    \
    FIELD(transfer, 0x7c00000, KORVANE_GFX_V1_0_DATASPACE_TRANSFER_CODES)   \
    FIELD(range, 0x38000000, KORVANE_GFX_V1_0_DATASPACE_RANGE_CODES)        \
    FIELD(low, 0xffff, KORVANE_GFX_V1_0_DATASPACE_LOW_CODES)

#define KORVANE_GFX_V1_0_FIELD_LAYOUTS(X)                 \
    X(BufferUsage, KORVANE_GFX_V1_0_BUFFER_USAGE_FIELDS)    \
    X(Transform, KORVANE_GFX_V1_0_TRANSFORM_FIELDS)         \
    X(Dataspace, KORVANE_GFX_V1_0_DATASPACE_FIELDS)

// clang-format on

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_MEMBER_LISTS_H
