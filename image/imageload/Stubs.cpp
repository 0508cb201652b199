// Formats not written yet.
#include "PicLib.h"
namespace piclib {
// Each decoder here ignores its bytes and length and hands PIC_ERR_UNSUPPORTED to Fail, whose HDIB
// result goes straight back to the caller, so no picture is ever made.
HDIB DecodeGIF(const std::uint8_t*, std::size_t) { return Fail(PIC_ERR_UNSUPPORTED); }
HDIB DecodePCX(const std::uint8_t*, std::size_t) { return Fail(PIC_ERR_UNSUPPORTED); }
HDIB DecodeTGA(const std::uint8_t*, std::size_t) { return Fail(PIC_ERR_UNSUPPORTED); }
HDIB DecodeJPG(const std::uint8_t*, std::size_t) { return Fail(PIC_ERR_UNSUPPORTED); }
HDIB DecodeTIF(const std::uint8_t*, std::size_t) { return Fail(PIC_ERR_UNSUPPORTED); }
}
// The file loaders fail the same way, without opening or reading the named file.
HDIB LoadGIF(const char*) { return piclib::Fail(PIC_ERR_UNSUPPORTED); }
HDIB LoadPCX(const char*) { return piclib::Fail(PIC_ERR_UNSUPPORTED); }
HDIB LoadTGA(const char*) { return piclib::Fail(PIC_ERR_UNSUPPORTED); }
HDIB LoadJPG(const char*) { return piclib::Fail(PIC_ERR_UNSUPPORTED); }
HDIB LoadTIF(const char*) { return piclib::Fail(PIC_ERR_UNSUPPORTED); }
// Savers return the error code itself as their int result; SaveJPG's third argument is unused.
int SaveGIF(const char*, HDIB) { return PIC_ERR_UNSUPPORTED; }
int SavePCX(const char*, HDIB) { return PIC_ERR_UNSUPPORTED; }
int SaveTGA(const char*, HDIB) { return PIC_ERR_UNSUPPORTED; }
int SaveJPG(const char*, HDIB, int) { return PIC_ERR_UNSUPPORTED; }
int SaveTIF(const char*, HDIB) { return PIC_ERR_UNSUPPORTED; }
