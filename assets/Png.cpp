#include "assets/Png.h"

#include <array>
#include <fstream>

namespace assets {

namespace {

std::uint32_t Crc32(const std::uint8_t* Data, std::size_t Size, std::uint32_t Crc = 0) {
  static const std::array<std::uint32_t, 256> Table = [] {
    std::array<std::uint32_t, 256> T{};
    for (std::uint32_t N = 0; N < 256; ++N) {
      std::uint32_t C = N;
      for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
      T[N] = C;
    }
    return T;
  }();
  Crc = ~Crc;
  for (std::size_t I = 0; I < Size; ++I) Crc = Table[(Crc ^ Data[I]) & 0xFF] ^ (Crc >> 8);
  return ~Crc;
}

void PutBe32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) Out.push_back(std::uint8_t(V >> Shift));
}

void Chunk(std::vector<std::uint8_t>& Out, const char* Type, const std::vector<std::uint8_t>& Data) {
  PutBe32(Out, std::uint32_t(Data.size()));
  const std::size_t Start = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  PutBe32(Out, Crc32(Out.data() + Start, Out.size() - Start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& Raw) {
  std::vector<std::uint8_t> Z = {0x78, 0x01};
  std::size_t Pos = 0;
  do {
    const std::size_t Len = std::min<std::size_t>(65535, Raw.size() - Pos);
    const bool Last = Pos + Len == Raw.size();
    Z.push_back(Last ? 1 : 0);
    Z.push_back(std::uint8_t(Len));
    Z.push_back(std::uint8_t(Len >> 8));
    Z.push_back(std::uint8_t(~Len));
    Z.push_back(std::uint8_t(~Len >> 8));
    Z.insert(Z.end(), Raw.begin() + Pos, Raw.begin() + Pos + Len);
    Pos += Len;
  } while (Pos < Raw.size());
  std::uint32_t A = 1, B = 0;
  for (std::uint8_t Byte : Raw) {
    A = (A + Byte) % 65521;
    B = (B + A) % 65521;
  }
  PutBe32(Z, (B << 16) | A);
  return Z;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int Width, int Height, const std::vector<ui::TColor>& Pixels) {
  std::vector<std::uint8_t> Out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> Header;
  PutBe32(Header, std::uint32_t(Width));
  PutBe32(Header, std::uint32_t(Height));
  Header.insert(Header.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter, no interlace
  Chunk(Out, "IHDR", Header);
  std::vector<std::uint8_t> Raw;
  Raw.reserve(std::size_t(Height) * (1 + 3 * std::size_t(Width)));
  for (int Y = 0; Y < Height; ++Y) {
    Raw.push_back(0);  // no filter on this row
    for (int X = 0; X < Width; ++X) {
      const ui::TColor C = Pixels[std::size_t(Y) * Width + X];
      Raw.insert(Raw.end(), {ui::RedOf(C), ui::GreenOf(C), ui::BlueOf(C)});
    }
  }
  Chunk(Out, "IDAT", ZlibStored(Raw));
  Chunk(Out, "IEND", {});
  return Out;
}

bool WritePng(const std::string& Path, int Width, int Height, const std::vector<ui::TColor>& Pixels) {
  const std::vector<std::uint8_t> Data = EncodePng(Width, Height, Pixels);
  std::ofstream File(Path, std::ios::binary | std::ios::trunc);
  File.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
  return bool(File);
}

bool WritePng(const std::string& Path, const ui::TBitmap& Bitmap) {
  return WritePng(Path, Bitmap.Width(), Bitmap.Height(), Bitmap.Pixels());
}

}  // namespace assets
