// WebP files through libwebp, lossy and lossless: colour becomes 24 bits, colour with alpha
// 32 bits. An animation gives its first frame as shown (the whole canvas). The EXIF block's
// orientation and resolution are honoured. Read only.

#include "image/imageload/PicLib.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

namespace piclib {
namespace {

// Maps libwebp's status to the library's error codes; any status not listed here counts as corrupt
// data.
int ErrorOf(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return PIC_ERR_NO_MEMORY;
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return PIC_ERR_TRUNCATED;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return PIC_ERR_UNSUPPORTED;
    default:
      return PIC_ERR_CORRUPT;
  }
}

// The RIFF size field must fit the file: libwebp reads a cut file as far as it goes.
int CheckRiff(const std::uint8_t* p, std::size_t n) {
  if (n < 12)
    return PIC_ERR_TRUNCATED;
  // Held in 64 bits, so adding 8 below cannot wrap.
  const std::uint64_t nRiff = Get32(p + 4);
  // The size must cover at least the 4-byte "WEBP" tag and be even, as RIFF pads its chunks to
  // even lengths.
  if (nRiff < 4 || nRiff % 2 != 0)
    return PIC_ERR_CORRUPT;
  // A RIFF size of 100 needs 108 bytes: a shorter file is truncated, while a longer one passes and
  // DecodeWEBP cuts off the bytes after the RIFF data.
  return nRiff + 8 > n ? PIC_ERR_TRUNCATED : 0;
}

// Owns a libwebp demuxer for one call; Get gives null when WebPDemux rejects the data, and copying
// is deleted so that the demuxer is deleted exactly once.
class CDemux {
public:
  CDemux(const std::uint8_t* p, std::size_t n) {
    const WebPData data = {p, n};
    m_p = WebPDemux(&data);
  }
  ~CDemux() { WebPDemuxDelete(m_p); }
  CDemux(const CDemux&) = delete;
  CDemux& operator=(const CDemux&) = delete;
  const WebPDemuxer* Get() const { return m_p; }

private:
  WebPDemuxer* m_p;
};

CExifFacts ExifOf(const std::uint8_t* p, std::size_t n) {
  CDemux demux(p, n);
  CExifFacts facts;
  WebPChunkIterator chunk;
  // Index 1 is libwebp's first chunk of that name; no demuxer or no EXIF chunk leaves the default
  // facts.
  if (demux.Get() && WebPDemuxGetChunk(demux.Get(), "EXIF", 1, &chunk)) {
    facts = ReadExif(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return facts;
}

// The first frame of an animation, composed on its canvas.
int DecodeAnimation(const std::uint8_t* p, std::size_t n, CNewDib& dib) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return PIC_ERR_UNSUPPORTED;
  // BGRA, so that each canvas pixel fills the 4 bytes of the 32-bit block.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data = {p, n};
  WebPAnimDecoder* pDecoder = WebPAnimDecoderNew(&data, &options);
  if (!pDecoder)
    return PIC_ERR_CORRUPT;
  WebPAnimInfo info;
  int nError = WebPAnimDecoderGetInfo(pDecoder, &info) ? 0 : PIC_ERR_CORRUPT;
  if (!nError)
    nError = dib.Create(info.canvas_width, info.canvas_height, 32);
  std::uint8_t* pFrame = nullptr;
  int nTimestamp = 0;
  // The first frame comes back already composed on the full canvas.
  if (!nError && !WebPAnimDecoderGetNext(pDecoder, &pFrame, &nTimestamp))
    nError = PIC_ERR_CORRUPT;
  if (!nError) {
    // The decoder's canvas rows are packed at 4 bytes a pixel, so row y starts y * nRow bytes in;
    // the frame belongs to the decoder, so the copy has to happen before WebPAnimDecoderDelete.
    const std::size_t nRow = 4 * static_cast<std::size_t>(info.canvas_width);
    for (std::uint32_t y = 0; y < info.canvas_height; ++y)
      std::memcpy(dib.Row(y), pFrame + y * nRow, nRow);
  }
  WebPAnimDecoderDelete(pDecoder);
  return nError;
}

int DecodeStill(const std::uint8_t* p, std::size_t n, const WebPBitstreamFeatures& features,
                CNewDib& dib) {
  // Images without alpha get 24 bits, written as BGR.
  const int nBits = features.has_alpha ? 32 : 24;
  if (const int nError = dib.Create(features.width, features.height, nBits))
    return nError;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return PIC_ERR_UNSUPPORTED;
  config.output.colorspace = nBits == 32 ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  // Rows go straight into the block, which keeps them bottom-up.
  config.options.flip = 1;
  // The output spans Height() rows of RowStride() bytes, given to libwebp from the block's row
  // Height() - 1.
  config.output.u.RGBA.rgba = dib.Row(dib.Height() - 1);
  config.output.u.RGBA.stride = static_cast<int>(dib.RowStride());
  config.output.u.RGBA.size = dib.RowStride() * static_cast<std::size_t>(dib.Height());
  const VP8StatusCode status = WebPDecode(p, n, &config);
  // With external memory, this releases only what libwebp allocated itself; the pixels stay in
  // dib.
  WebPFreeDecBuffer(&config.output);
  return status == VP8_STATUS_OK ? 0 : ErrorOf(status);
}

}  // namespace

HDIB DecodeWEBP(const std::uint8_t* p, std::size_t n) {
  // Needs "RIFF" at the start and, when the file has 12 bytes or more, "WEBP" at offset 8; a file
  // of 4 to 11 bytes that starts with "RIFF" goes on to CheckRiff, which reports it as truncated.
  if (n < 4 || std::memcmp(p, "RIFF", 4) != 0 || (n >= 12 && std::memcmp(p + 8, "WEBP", 4) != 0))
    return Fail(PIC_ERR_WRONG_TYPE);
  if (const int nError = CheckRiff(p, n))
    return Fail(nError);
  // From here on, only the bytes the RIFF size covers are given to libwebp.
  n = static_cast<std::size_t>(Get32(p + 4)) + 8;
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(p, n, &features);
  if (status != VP8_STATUS_OK)
    return Fail(ErrorOf(status));
  // Refused before a pixel is decoded.
  if (const int nError = CheckSize(features.width, features.height, 32))
    return Fail(nError);
  CNewDib dib;
  int nError = features.has_animation ? DecodeAnimation(p, n, dib) : DecodeStill(p, n, features, dib);
  if (!nError)
    nError = ApplyExif(dib, ExifOf(p, n));
  if (nError)
    return Fail(nError);
  // The caller owns the returned block.
  return dib.Detach();
}

}  // namespace piclib

HDIB LoadWEBP(const char* pszFileName) {
  // LoadWith supplies the file's bytes to DecodeWEBP.
  return piclib::LoadWith(pszFileName, piclib::DecodeWEBP);
}
