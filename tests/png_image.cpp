/*
 * Turns frames of 0xRRGGBB pixels into PNG files and back, with zlib doing the compression and the
 * checksums. Writing builds the whole file in memory, header, one block of packed rows and end
 * mark, and then stores it in one go. Reading loads the whole file, walks its chunks to collect
 * the header and the packed data, unpacks that and undoes the row filters from top to bottom,
 * since a row may depend on the one above. Each failed read leaves its reason in *why.
 */
#include "png_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Highest byte first, the cast keeping the low eight bits of each shift: 640 goes out as 00 00 02
// 80.
void PutBigEndian(std::string* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// The bytes are widened before the shift, as a first byte of 0x80 or more would not fit a signed
// int when moved up 24 bits.
std::uint32_t GetBigEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The length counts the data alone, while the checksum covers the type and the data; type must
// hold four characters.
void PutChunk(std::string* out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  *out += typed;
  PutBigEndian(out, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. For 10, 20 and 12 the
// estimate is 18, the distances are 8, 2 and 6, and 20 is returned. Another tie order would decode
// wrong pixels.
int Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// image.pixels must hold width * height entries, as the loops index it without a check.
int WritePng(const std::string& path, const PngImage& image) {
  std::string header;
  PutBigEndian(&header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(&header, static_cast<std::uint32_t>(image.height));
  // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00",
                        5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  std::string rows;
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      rows.push_back(static_cast<char>(pixel >> 16));
      rows.push_back(static_cast<char>(pixel >> 8));
      rows.push_back(static_cast<char>(pixel));
    }
  }
  // Goes in as the room available, the worst case for this input, and comes back as the bytes
  // used, to which packed is then cut.
  uLongf size = compressBound(rows.size());
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9) != Z_OK)
    return -1;
  packed.resize(size);
  std::string file(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  PutChunk(&file, "IHDR", header);
  PutChunk(&file, "IDAT", packed);
  PutChunk(&file, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return out.good() ? 0 : -1;
}

int ReadPng(const std::string& path, PngImage* image, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = path + " cannot be read";
    return -1;
  }
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 8 || std::memcmp(bytes, kSignature, 8) != 0) {
    *why = path + " is not a PNG file";
    return -1;
  }
  int channels = 0;
  std::string packed;
  // Twelve bytes are the least a chunk takes: length, type and checksum. The condition also keeps
  // the subtraction in the next check from going below zero.
  for (size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t length = GetBigEndian(bytes + at);
    // Compared by subtraction, so a huge length cannot wrap round. A chunk that runs past the end
    // stops the walk, and the checks below judge what was gathered.
    if (length > file.size() - at - 12) break;
    std::string type(file, at + 4, 4);
    const unsigned char* data = bytes + at + 8;
    if (type == "IHDR" && length >= 13) {
      image->width = static_cast<int>(GetBigEndian(data));
      image->height = static_cast<int>(GetBigEndian(data + 4));
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
        *why = path + " is not an 8-bit RGB or RGBA PNG without interlacing";
        return -1;
      }
      channels = data[9] == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The compressed stream may be split over several chunks and unpacks only when joined in
      // file order.
      packed.append(reinterpret_cast<const char*>(data), length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  // No header leaves channels at 0, and a size too large for int turns negative. The upper limit
  // bounds the buffers allocated next.
  if (channels == 0 || image->width <= 0 || image->height <= 0 || image->width > 16384 ||
      image->height > 16384) {
    *why = path + " has no image header";
    return -1;
  }
  const size_t stride = static_cast<size_t>(image->width) * channels;
  // Every row carries a filter byte in front: 640 RGB pixels take 1 + 1920 bytes.
  std::vector<unsigned char> rows(static_cast<size_t>(image->height) * (stride + 1));
  uLongf size = rows.size();
  if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK ||
      size != rows.size()) {
    *why = path + " has damaged image data";
    return -1;
  }
  image->pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
  // The first row has none above it, so its filters see zeros there.
  std::vector<unsigned char> previous(stride, 0), current(stride);
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* row = &rows[static_cast<size_t>(y) * (stride + 1)];
    for (size_t i = 0; i < stride; ++i) {
      // Left means the same channel one pixel back, taken from bytes already decoded; the first
      // pixel has 0 there.
      int left = i >= static_cast<size_t>(channels) ? current[i - channels] : 0;
      int up = previous[i];
      int upLeft = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
      int predicted = 0;
      switch (row[0]) {
        case 0:
          break;
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4:
          predicted = Paeth(left, up, upLeft);
          break;
        default:
          *why = path + " has an unknown row filter";
          return -1;
      }
      // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
      current[i] = static_cast<unsigned char>(row[1 + i] + predicted);
    }
    for (int x = 0; x < image->width; ++x) {
      // Only three bytes are taken from each pixel, so the alpha of an RGBA file is dropped.
      const unsigned char* pixel = &current[static_cast<size_t>(x) * channels];
      image->pixels[static_cast<size_t>(y) * image->width + x] =
          static_cast<std::uint32_t>(pixel[0]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 |
          pixel[2];
    }
    // The decoded row becomes the one above for the next pass, and the old buffer is overwritten
    // in full.
    previous.swap(current);
  }
  return 0;
}
