#pragma once
// Helpers of the image-file library tests: blocks made by hand, pixels read back as RGBA,
// temporary folders and an external converter.

#include "image/imageload/ImageLoad.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Owns a block for the length of a test.
class CDibHolder {
public:
  explicit CDibHolder(HDIB hDib = nullptr) : m_hDib(hDib) {}
  ~CDibHolder() { DibFree(m_hDib); }
  CDibHolder(const CDibHolder&) = delete;
  CDibHolder& operator=(const CDibHolder&) = delete;
  HDIB Get() const { return m_hDib; }
  explicit operator bool() const { return m_hDib != nullptr; }
  void Reset(HDIB hDib) {
    DibFree(m_hDib);
    m_hDib = hDib;
  }

private:
  HDIB m_hDib;
};

// An image as 8-bit red, green, blue, alpha, rows from the top.
struct CRgba {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<std::uint8_t> m_pixels;  // 4 bytes per pixel
  const std::uint8_t* At(int x, int y) const { return &m_pixels[4 * (y * m_nWidth + x)]; }
};

// Header fields of a block.
struct CDibInfo {
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 0;
  int m_nPpmX = 0;
  int m_nPpmY = 0;
};
CDibInfo InfoOf(HDIB hDib);
// Checks that a block has the layout every reader must deliver; empty string when it does.
std::string LayoutProblem(HDIB hDib);
// Expands a block to RGBA (alpha 255 unless the block has 32 bits and bAlpha is set).
CRgba ToRgba(HDIB hDib, bool bAlpha = false);
// Largest difference of any channel; -1 when the sizes differ. With alpha, pixels that are
// transparent in both are equal.
int MaxDifference(const CRgba& a, const CRgba& b, bool bAlpha = false);

// A block of the given depth; colour table i = (i, i, i) scaled. Pixels are random, or
// smooth gradients (for JPEG) when bSmooth is set.
HDIB MakePatternDib(int nWidth, int nHeight, int nBits, int nPpm = 0, bool bSmooth = false);
// Colour table entry i of a block (blue, green, red, reserved).
void SetDibColor(HDIB hDib, int nIndex, std::uint8_t r, std::uint8_t g, std::uint8_t b);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh empty folder under the build folder's temporary space, removed at destruction.
class CTempDir {
public:
  CTempDir();
  ~CTempDir();
  const std::filesystem::path& Path() const { return m_path; }
  std::string File(const std::string& strName) const { return (m_path / strName).string(); }

private:
  std::filesystem::path m_path;
};

// Runs a shell command; true when it exits with 0.
bool RunCommand(const std::string& strCommand);
bool HaveConvert();
