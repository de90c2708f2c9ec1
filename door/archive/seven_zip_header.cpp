/*
 * Reads the list of files from a 7z archive's header. ReadSevenZipHeader finds the header through
 * the 32-byte signature header, unpacks it for as long as it is an encoded one, and hands the
 * plain one to HeaderParser. The parser collects packed sizes, folders and streams in a
 * StreamsInfo, then gives the streams in order to the files that have data, so the streams info
 * has to come before the files info. Failed checks end in Fail, which keeps the first reason, and
 * a failed parse leaves no files behind.
 */
#include "door/archive/seven_zip_header.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string_view>

#include "base/little_endian.h"
#include "door/archive/entry_names.h"

namespace kelvane {
namespace {

// The signature header.
constexpr std::size_t kSignatureHeaderSize = 32;
// Counted from the end of the signature header: an offset of 100 puts the header at byte 132 of
// the archive.
constexpr std::size_t kNextHeaderOffsetOffset = 12;
constexpr std::size_t kNextHeaderSizeOffset = 20;

// Property ids.
constexpr std::uint8_t kEnd = 0x00;
constexpr std::uint8_t kHeader = 0x01;
constexpr std::uint8_t kArchiveProperties = 0x02;
constexpr std::uint8_t kAdditionalStreamsInfo = 0x03;
constexpr std::uint8_t kMainStreamsInfo = 0x04;
constexpr std::uint8_t kFilesInfo = 0x05;
constexpr std::uint8_t kPackInfo = 0x06;
constexpr std::uint8_t kUnpackInfo = 0x07;
constexpr std::uint8_t kSubStreamsInfo = 0x08;
constexpr std::uint8_t kSize = 0x09;
constexpr std::uint8_t kCrc = 0x0A;
constexpr std::uint8_t kFolder = 0x0B;
constexpr std::uint8_t kCodersUnpackSize = 0x0C;
constexpr std::uint8_t kNumUnpackStream = 0x0D;
constexpr std::uint8_t kEmptyStream = 0x0E;
constexpr std::uint8_t kEmptyFile = 0x0F;
constexpr std::uint8_t kName = 0x11;
constexpr std::uint8_t kEncodedHeader = 0x17;

// A coder's flags byte: the length of its id, whether it has more than one
// stream in or out, whether properties follow; the top bit (alternative
// methods) was never used.
constexpr std::uint8_t kCoderIdSizeMask = 0x0F;
constexpr std::uint8_t kComplexCoder = 0x10;
constexpr std::uint8_t kCoderHasProperties = 0x20;
constexpr std::uint8_t kCoderReservedBit = 0x80;
// 7-Zip's own limits for a folder.
constexpr std::uint64_t kMostCoders = 64;
constexpr std::uint64_t kMostCoderStreams = 64;

constexpr std::array<std::uint8_t, 1> kCopyCoder = {0x00};
constexpr std::array<std::uint8_t, 1> kLzma2Coder = {0x21};
constexpr std::array<std::uint8_t, 3> kLzmaCoder = {0x03, 0x01, 0x01};
constexpr std::array<std::uint8_t, 4> kAesCoder = {0x06, 0xF1, 0x07, 0x01};

// Far more files, folders and streams than any listing shows, and few
// enough that their records stay a few megabytes.
constexpr std::uint64_t kMostItems = 1 << 18;
// An encoded header unpacks to a header that may again be encoded; 7-Zip
// writes one level.
constexpr int kMostEncodings = 4;

// Both spans look into the header bytes being parsed, so a coder must not outlive them.
struct Coder {
  std::span<const std::uint8_t> id;
  std::span<const std::uint8_t> properties;
};

// A chain of coders with the packed streams it reads. A bind pair feeds one coder's output to
// another's input; inputs left over take packed streams, and the output left over is the folder's
// data. Example: a filter over LZMA has 2 inputs, 2 outputs and 1 bind pair, so it reads 2 - 1 = 1
// packed stream.
struct Folder {
  std::vector<Coder> coders;
  std::uint64_t out_streams = 0;
  std::uint64_t packed_streams = 0;
  std::uint64_t main_out_stream = 0;  // the one no bind pair takes
  std::vector<std::uint64_t> unpack_sizes;
  std::optional<std::uint32_t> crc;
  // ParseUnpackInfo gives unpack_sizes one element for each out stream; on a folder it has not
  // finished, at() throws.
  std::uint64_t unpack_size() const { return unpack_sizes.at(main_out_stream); }
};

struct SubStream {
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc;
  std::size_t folder = 0;
};

struct StreamsInfo {
  std::uint64_t pack_position = 0;
  // In folder order: each folder takes as many sizes as it has packed streams, starting where the
  // one before it stopped.
  std::vector<std::uint64_t> pack_sizes;
  std::vector<Folder> folders;
  std::vector<SubStream> streams;
};

// The header's bytes read front to back; every read checks what is left.
class HeaderReader {
 public:
  explicit HeaderReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t left() const { return bytes_.size() - at_; }

  std::optional<std::uint8_t> Byte() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }

  // 7-Zip's numbers: the count of leading 1 bits of the first byte is the
  // count of bytes that follow, little-endian; the first byte's remaining
  // bits are the highest.
  std::optional<std::uint64_t> Number() {
    // Example: 81 02 starts with one 1 bit, so one byte follows and gives 2; the first byte's low
    // bits give 1, shifted up by 8, for 256 + 2 = 258. A first byte of FF has no bits left to add,
    // and the eight bytes after it are the whole number.
    const std::optional<std::uint8_t> first = Byte();
    if (!first) return std::nullopt;
    std::uint64_t value = 0;
    int extra = 0;
    while (extra < 8 && (*first & (0x80 >> extra))) ++extra;
    if (extra > static_cast<int>(left())) return std::nullopt;
    for (int i = 0; i < extra; ++i) value |= static_cast<std::uint64_t>(bytes_[at_++]) << (8 * i);
    // With eight extra bytes the shift would be 64, which is undefined for a 64-bit value.
    if (extra < 8) value |= static_cast<std::uint64_t>(*first & ((0x80 >> extra) - 1)) << (8 * extra);
    return value;
  }

  // A number that counts items of at least one byte each still to come.
  std::optional<std::uint64_t> Count() {
    const std::optional<std::uint64_t> count = Number();
    // Callers size vectors by the count, so one that the remaining bytes cannot back is refused
    // before memory is taken: with 3 bytes left a count of 4 fails.
    if (!count || *count > left() || *count > kMostItems) return std::nullopt;
    return count;
  }

  std::optional<std::uint32_t> Le32() {
    if (left() < 4) return std::nullopt;
    const std::uint32_t value = LoadLe32(bytes_, at_);
    at_ += 4;
    return value;
  }

  std::optional<std::span<const std::uint8_t>> Take(std::uint64_t count) {
    // Compared as 64 bits before the cast, so a huge count cannot be cut down to a small one. The
    // position stays put on failure, and the span is a view, not a copy.
    if (count > left()) return std::nullopt;
    const std::span<const std::uint8_t> taken = bytes_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Bits of a bit field, the first item in the top bit of the first byte.
std::optional<std::vector<bool>> ReadBits(HeaderReader& in, std::uint64_t count) {
  // Ten items take (10 + 7) / 8 = 2 bytes, and item 9 is bit 7 - 1 = 6 of the second. Taking the
  // bytes first keeps the vector in proportion to data that is really there.
  const std::optional<std::span<const std::uint8_t>> bytes = in.Take((count + 7) / 8);
  if (!bytes) return std::nullopt;
  std::vector<bool> bits(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = ((*bytes)[i / 8] >> (7 - i % 8)) & 1;
  return bits;
}

// An "all defined" byte or a bit field, then the CRCs of the defined items.
std::optional<std::vector<std::optional<std::uint32_t>>> ReadDigests(HeaderReader& in, std::uint64_t count) {
  const std::optional<std::uint8_t> all_defined = in.Byte();
  if (!all_defined) return std::nullopt;
  std::vector<bool> defined(static_cast<std::size_t>(count), true);
  if (*all_defined == 0) {
    std::optional<std::vector<bool>> bits = ReadBits(in, count);
    if (!bits) return std::nullopt;
    defined = std::move(*bits);
  }
  std::vector<std::optional<std::uint32_t>> digests(defined.size());
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (!defined[i]) continue;
    // A CRC that is cut off fails the whole read, so an empty element in the result means one
    // thing: not defined.
    digests[i] = in.Le32();
    if (!digests[i]) return std::nullopt;
  }
  return digests;
}

// Reads the header's nested records. The method for a record with an id is called just past that
// id and, when it returns true, has read the record's end id too. After a false the reader's
// position means nothing and the caller gives up.
class HeaderParser {
 public:
  explicit HeaderParser(std::optional<ListingEnd>& failure) : failure_(failure) {}

  // Keeps the first check that failed; `check` is a string literal.
  bool Fail(EndReason reason, std::string_view check) {
    if (!failure_) failure_ = ListingEnd{reason, check};
    return false;
  }

  bool ParsePackInfo(HeaderReader& in, StreamsInfo& info) {
    const std::optional<std::uint64_t> position = in.Number();
    const std::optional<std::uint64_t> count = in.Count();
    if (!position || !count) return Fail(EndReason::kTruncatedHeader, "7z pack info");
    info.pack_position = *position;
    info.pack_sizes.assign(static_cast<std::size_t>(*count), 0);
    for (;;) {
      const std::optional<std::uint8_t> id = in.Byte();
      if (!id) return Fail(EndReason::kTruncatedHeader, "7z pack info");
      if (*id == kEnd) return true;
      if (*id == kSize) {
        for (std::uint64_t& size : info.pack_sizes) {
          const std::optional<std::uint64_t> read = in.Number();
          if (!read) return Fail(EndReason::kTruncatedHeader, "7z pack sizes");
          size = *read;
        }
      } else if (*id == kCrc) {
        if (!ReadDigests(in, *count)) return Fail(EndReason::kTruncatedHeader, "7z pack CRCs");
      } else {
        return Fail(EndReason::kDamagedHeader, "7z pack info");
      }
    }
  }

  bool ParseFolder(HeaderReader& in, Folder& folder) {
    const std::optional<std::uint64_t> coders = in.Number();
    if (!coders || *coders == 0 || *coders > kMostCoders) return Fail(EndReason::kDamagedHeader, "7z coder count");
    std::uint64_t in_streams = 0;
    for (std::uint64_t i = 0; i < *coders; ++i) {
      const std::optional<std::uint8_t> flags = in.Byte();
      if (!flags || (*flags & kCoderReservedBit)) return Fail(EndReason::kDamagedHeader, "7z coder");
      Coder coder;
      const auto id = in.Take(*flags & kCoderIdSizeMask);
      if (!id) return Fail(EndReason::kTruncatedHeader, "7z coder");
      coder.id = *id;
      std::optional<std::uint64_t> ins = 1;
      std::optional<std::uint64_t> outs = 1;
      if (*flags & kComplexCoder) {
        ins = in.Number();
        outs = in.Number();
      }
      if (!ins || !outs || *ins > kMostCoderStreams || *outs > kMostCoderStreams) {
        return Fail(EndReason::kDamagedHeader, "7z coder streams");
      }
      if (*flags & kCoderHasProperties) {
        const std::optional<std::uint64_t> size = in.Number();
        const auto properties = size ? in.Take(*size) : std::nullopt;
        if (!properties) return Fail(EndReason::kTruncatedHeader, "7z coder properties");
        coder.properties = *properties;
      }
      in_streams += *ins;
      folder.out_streams += *outs;
      folder.coders.push_back(coder);
    }
    // Every output but one must feed an input, so there have to be at least outputs - 1 inputs.
    // Zero outputs is tested first because the subtraction would wrap.
    if (folder.out_streams == 0 || in_streams < folder.out_streams - 1)
      return Fail(EndReason::kDamagedHeader, "7z folder");
    const std::uint64_t bind_pairs = folder.out_streams - 1;
    std::vector<bool> bound(static_cast<std::size_t>(folder.out_streams), false);
    for (std::uint64_t i = 0; i < bind_pairs; ++i) {
      const std::optional<std::uint64_t> in_index = in.Number();
      const std::optional<std::uint64_t> out_index = in.Number();
      if (!in_index || !out_index || *in_index >= in_streams || *out_index >= folder.out_streams) {
        return Fail(EndReason::kDamagedHeader, "7z bind pair");
      }
      bound[static_cast<std::size_t>(*out_index)] = true;
    }
    // The first output that no pair takes: with 2 outputs and a pair on output 1 it is output 0.
    folder.main_out_stream = static_cast<std::uint64_t>(std::find(bound.begin(), bound.end(), false) - bound.begin());
    if (folder.main_out_stream == folder.out_streams) return Fail(EndReason::kDamagedHeader, "7z bind pairs");
    folder.packed_streams = in_streams - bind_pairs;
    if (folder.packed_streams == 0) return Fail(EndReason::kDamagedHeader, "7z folder");
    // A single packed stream comes without an index. Several are followed by one index each, which
    // are read over since listing does not need them.
    if (folder.packed_streams > 1) {
      for (std::uint64_t i = 0; i < folder.packed_streams; ++i) {
        if (!in.Number()) return Fail(EndReason::kTruncatedHeader, "7z folder");
      }
    }
    return true;
  }

  bool ParseUnpackInfo(HeaderReader& in, StreamsInfo& info) {
    const std::optional<std::uint8_t> folder_id = in.Byte();
    // Each value is read only if the one before was as expected, so the one test of `external`
    // covers a wrong id, a bad count and a missing byte. Zero there says that the folders follow
    // in place.
    const std::optional<std::uint64_t> count = folder_id == kFolder ? in.Count() : std::nullopt;
    const std::optional<std::uint8_t> external = count ? in.Byte() : std::nullopt;
    if (!external || *external != 0) return Fail(EndReason::kDamagedHeader, "7z unpack info");
    info.folders.assign(static_cast<std::size_t>(*count), Folder());
    for (Folder& folder : info.folders) {
      if (!ParseFolder(in, folder)) return false;
    }
    // The sizes of all folders come after the last folder's record, which is why the folders are
    // walked twice: how many sizes a folder has is known from its coders.
    if (in.Byte() != kCodersUnpackSize) return Fail(EndReason::kDamagedHeader, "7z unpack info");
    for (Folder& folder : info.folders) {
      folder.unpack_sizes.resize(static_cast<std::size_t>(folder.out_streams));
      for (std::uint64_t& size : folder.unpack_sizes) {
        const std::optional<std::uint64_t> read = in.Number();
        if (!read) return Fail(EndReason::kTruncatedHeader, "7z unpack sizes");
        size = *read;
      }
    }
    for (;;) {
      const std::optional<std::uint8_t> id = in.Byte();
      if (!id) return Fail(EndReason::kTruncatedHeader, "7z unpack info");
      if (*id == kEnd) return true;
      if (*id != kCrc) return Fail(EndReason::kDamagedHeader, "7z unpack info");
      const auto digests = ReadDigests(in, info.folders.size());
      if (!digests) return Fail(EndReason::kTruncatedHeader, "7z folder CRCs");
      for (std::size_t i = 0; i < digests->size(); ++i) info.folders[i].crc = (*digests)[i];
    }
  }

  bool ParseSubStreamsInfo(HeaderReader& in, StreamsInfo& info) {
    std::vector<std::uint64_t> counts(info.folders.size(), 1);
    std::optional<std::uint8_t> id = in.Byte();
    if (id == kNumUnpackStream) {
      for (std::uint64_t& count : counts) {
        const std::optional<std::uint64_t> read = in.Count();
        if (!read) return Fail(EndReason::kDamagedHeader, "7z stream count");
        count = *read;
      }
      id = in.Byte();
    }
    info.streams.clear();
    for (std::size_t folder = 0; folder < info.folders.size(); ++folder) {
      // The sizes of all but a folder's last stream are given; the last
      // one has the rest of the folder.
      std::uint64_t given = 0;
      for (std::uint64_t i = 0; i < counts[folder]; ++i) {
        // Count limits each folder's streams but not their sum.
        if (info.streams.size() == kMostItems) return Fail(EndReason::kUnsupportedHeader, "too many 7z streams");
        SubStream stream;
        stream.folder = folder;
        // Example: a folder of 100 bytes with 3 streams and the sizes 30 and 50 given. `given`
        // goes to 30 and then 80, and the last stream gets 100 - 80 = 20. `id` holds kSize for all
        // the folders here and moves on after the loops.
        if (i + 1 < counts[folder]) {
          const std::optional<std::uint64_t> size = id == kSize ? in.Number() : std::nullopt;
          // Keeps `given` at or below the folder's size, so neither this subtraction nor the one
          // for the last stream can wrap.
          if (!size || *size > info.folders[folder].unpack_size() - given)
            return Fail(EndReason::kDamagedHeader, "7z stream sizes");
          stream.size = *size;
          given += *size;
        } else {
          stream.size = info.folders[folder].unpack_size() - given;
        }
        // The stream is the whole folder, so the folder's CRC is its own, and the CRC record below
        // leaves such streams out.
        if (counts[folder] == 1) stream.crc = info.folders[folder].crc;
        info.streams.push_back(stream);
      }
    }
    if (id == kSize) id = in.Byte();
    if (id == kCrc) {
      std::vector<SubStream*> unknown;
      for (SubStream& stream : info.streams) {
        if (!stream.crc) unknown.push_back(&stream);
      }
      const auto digests = ReadDigests(in, unknown.size());
      if (!digests) return Fail(EndReason::kTruncatedHeader, "7z stream CRCs");
      for (std::size_t i = 0; i < unknown.size(); ++i) unknown[i]->crc = (*digests)[i];
      id = in.Byte();
    }
    if (id != kEnd) return Fail(EndReason::kDamagedHeader, "7z substreams info");
    return true;
  }

  // ParseSubStreamsInfo splits the folders that ParseUnpackInfo stored, so it depends on that
  // record having been read. Other ids are refused: these records carry no length by which an
  // unknown one could be passed over.
  bool ParseStreamsInfo(HeaderReader& in, StreamsInfo& info) {
    bool sub_streams = false;
    for (;;) {
      const std::optional<std::uint8_t> id = in.Byte();
      if (!id) return Fail(EndReason::kTruncatedHeader, "7z streams info");
      if (*id == kEnd) break;
      if (*id == kPackInfo) {
        if (!ParsePackInfo(in, info)) return false;
      } else if (*id == kUnpackInfo) {
        if (!ParseUnpackInfo(in, info)) return false;
      } else if (*id == kSubStreamsInfo) {
        if (!ParseSubStreamsInfo(in, info)) return false;
        sub_streams = true;
      } else {
        return Fail(EndReason::kDamagedHeader, "7z streams info");
      }
    }
    if (!sub_streams) {
      // One stream a folder.
      for (std::size_t folder = 0; folder < info.folders.size(); ++folder) {
        info.streams.push_back({info.folders[folder].unpack_size(), info.folders[folder].crc, folder});
      }
    }
    std::uint64_t packed = 0;
    for (const Folder& folder : info.folders) packed += folder.packed_streams;
    if (packed > info.pack_sizes.size()) return Fail(EndReason::kDamagedHeader, "7z pack streams");
    return true;
  }

  // The files of the files info with their data from the streams.
  bool ParseFilesInfo(HeaderReader& in, const StreamsInfo& streams, std::vector<SevenZipFile>& files) {
    const std::optional<std::uint64_t> count = in.Count();
    if (!count) return Fail(EndReason::kDamagedHeader, "7z file count");
    files.assign(static_cast<std::size_t>(*count), SevenZipFile());
    std::vector<bool> empty_stream(files.size(), false);
    std::vector<bool> empty_file;
    bool named = false;
    for (;;) {
      const std::optional<std::uint8_t> type = in.Byte();
      if (!type) return Fail(EndReason::kTruncatedHeader, "7z files info");
      if (*type == kEnd) break;
      const std::optional<std::uint64_t> size = in.Number();
      const auto data = size ? in.Take(*size) : std::nullopt;
      if (!data) return Fail(EndReason::kTruncatedHeader, "7z file property");
      // A reader of its own keeps a property inside its stated size, and a type not handled below
      // is passed over because its bytes are already taken.
      HeaderReader property(*data);
      if (*type == kEmptyStream) {
        auto bits = ReadBits(property, files.size());
        if (!bits) return Fail(EndReason::kTruncatedHeader, "7z empty streams");
        empty_stream = std::move(*bits);
      } else if (*type == kEmptyFile) {
        // The bits cover just the files marked in empty_stream, so that record has to come first;
        // otherwise there are 0 bits to read and those files end up as directories.
        const auto empties = static_cast<std::uint64_t>(std::count(empty_stream.begin(), empty_stream.end(), true));
        auto bits = ReadBits(property, empties);
        if (!bits) return Fail(EndReason::kTruncatedHeader, "7z empty files");
        empty_file = std::move(*bits);
      } else if (*type == kName) {
        if (property.Byte() != 0) return Fail(EndReason::kDamagedHeader, "7z names");
        for (SevenZipFile& file : files) {
          std::vector<std::uint8_t> utf16;
          for (;;) {
            const auto unit = property.Take(2);
            if (!unit) return Fail(EndReason::kTruncatedHeader, "7z names");
            // Both bytes must be zero to end a name: the letter A is 41 00.
            if ((*unit)[0] == 0 && (*unit)[1] == 0) break;
            utf16.insert(utf16.end(), unit->begin(), unit->end());
          }
          file.name = Utf16LeToUtf8(utf16);
        }
        named = true;
      }
    }
    if (!named) return Fail(EndReason::kDamagedHeader, "7z files without names");
    // The files with data take the streams in order.
    std::size_t stream = 0;
    // Index among the files without data, which is how empty_file is laid out. Example: for files
    // A, D, B, E with D and E empty, an empty_file of 0, 1 makes D a directory and E an empty
    // file, while A and B take streams 0 and 1.
    std::size_t empty = 0;
    std::optional<std::size_t> last_folder;
    for (std::size_t i = 0; i < files.size(); ++i) {
      SevenZipFile& file = files[i];
      if (empty_stream[i]) {
        // As 7-Zip has it: a file without data is a directory unless it
        // is marked as an empty file; one with data never is.
        const bool is_empty_file = empty < empty_file.size() && empty_file[empty];
        ++empty;
        file.directory = !is_empty_file;
      } else {
        if (stream >= streams.streams.size()) return Fail(EndReason::kDamagedHeader, "7z files beyond the streams");
        const SubStream& data = streams.streams[stream++];
        file.size = data.size;
        file.crc = data.crc;
        // The packed size belongs to the folder, so its first file carries it and the others keep
        // the default; a sum over the files then counts the folder once. last_folder starts empty,
        // which differs from every index, so the first file with data gets a size.
        if (data.folder != last_folder) file.packed_size = PackedSize(streams, data.folder);
        last_folder = data.folder;
      }
    }
    return true;
  }

  // Skips the packed streams of the folders in front. Example: with folders that take 1, 4 and 1
  // streams, folder 1 sums pack_sizes 1 to 4.
  static std::uint64_t PackedSize(const StreamsInfo& streams, std::size_t folder) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < folder; ++i) first += static_cast<std::size_t>(streams.folders[i].packed_streams);
    std::uint64_t size = 0;
    for (std::size_t i = first; i < first + streams.folders[folder].packed_streams && i < streams.pack_sizes.size();
         ++i) {
      size += streams.pack_sizes[i];
    }
    return size;
  }

  // The files are matched with `main` as it stands when the files info is met. A header that ends
  // without a files info gives an empty list and no failure.
  bool ParseHeader(HeaderReader& in, std::vector<SevenZipFile>& files) {
    StreamsInfo main;
    for (;;) {
      const std::optional<std::uint8_t> id = in.Byte();
      if (!id) return Fail(EndReason::kTruncatedHeader, "7z header");
      if (*id == kEnd) return true;
      if (*id == kArchiveProperties) {
        for (;;) {
          const std::optional<std::uint8_t> type = in.Byte();
          if (!type) return Fail(EndReason::kTruncatedHeader, "7z archive properties");
          if (*type == 0) break;
          const std::optional<std::uint64_t> size = in.Number();
          if (!size || !in.Take(*size)) return Fail(EndReason::kTruncatedHeader, "7z archive properties");
        }
      } else if (*id == kAdditionalStreamsInfo) {
        // Parsed to reach the next record and then dropped; kept apart so that its folders do not
        // mix with those of the files.
        StreamsInfo additional;
        if (!ParseStreamsInfo(in, additional)) return false;
      } else if (*id == kMainStreamsInfo) {
        if (!ParseStreamsInfo(in, main)) return false;
      } else if (*id == kFilesInfo) {
        if (!ParseFilesInfo(in, main, files)) return false;
      } else {
        return Fail(EndReason::kDamagedHeader, "7z header");
      }
    }
  }

 private:
  std::optional<ListingEnd>& failure_;
};

// Compares the lengths as well, so an id that merely starts with the other does not match.
bool IsCoder(const Coder& coder, std::span<const std::uint8_t> id) {
  return std::equal(coder.id.begin(), coder.id.end(), id.begin(), id.end());
}

// Unpacks a packed stream of one LZMA or LZMA2 coder with liblzma, to
// exactly `size` bytes. The dictionary is never made larger than the data
// it unpacks to, so a header claiming a dictionary of gigabytes cannot
// make the door reserve them.
std::optional<std::vector<std::uint8_t>> UnpackLzma(const Coder& coder, std::span<const std::uint8_t> packed,
                                                    std::uint64_t size) {
  lzma_filter filters[2] = {};
  filters[0].id = IsCoder(coder, kLzma2Coder) ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1;
  filters[1].id = LZMA_VLI_UNKNOWN;
  // Allocates the options with malloc, as no allocator is passed; they are freed below once the
  // decoder is set up, before its result is tested, so that both outcomes free them.
  if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK) {
    return std::nullopt;
  }
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  // Matches cannot reach further back than the data unpacked so far, so `size` bytes are enough. A
  // claimed 4 GB for 100,000 bytes becomes 100,000; for 100 bytes it becomes liblzma's minimum of
  // 4096. The upper bound is raised to that minimum as well, since clamp needs its low bound not
  // to exceed the high one.
  options->dict_size = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      size, LZMA_DICT_SIZE_MIN, std::max<std::uint64_t>(options->dict_size, LZMA_DICT_SIZE_MIN)));
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret started = lzma_raw_decoder(&stream, filters);
  std::free(options);
  if (started != LZMA_OK) return std::nullopt;
  // The output grows as it comes, so a damaged header that claims much
  // and unpacks little costs little.
  constexpr std::size_t kStep = 64 * 1024;
  std::vector<std::uint8_t> unpacked;
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  lzma_ret result = LZMA_OK;
  while (result == LZMA_OK && unpacked.size() < size) {
    const std::size_t done = unpacked.size();
    unpacked.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, done + kStep)));
    // Set again each round, as resize may have moved the buffer.
    stream.next_out = unpacked.data() + done;
    stream.avail_out = unpacked.size() - done;
    while (result == LZMA_OK && stream.avail_out > 0) result = lzma_code(&stream, LZMA_FINISH);
    if (stream.avail_out > 0) break;
  }
  // A full buffer counts, whatever the decoder last returned: a raw LZMA stream need not have an
  // end marker, so LZMA_OK is a normal result here.
  const bool whole = unpacked.size() == size && stream.avail_out == 0;
  lzma_end(&stream);
  if (!whole) return std::nullopt;
  return unpacked;
}

}  // namespace

SevenZipHeader ReadSevenZipHeader(ArchiveSource& source) {
  SevenZipHeader header;
  HeaderParser parser(header.failure);
  std::array<std::uint8_t, kSignatureHeaderSize> signature{};
  if (!source.ReadAllAt(0, signature)) {
    parser.Fail(EndReason::kTruncatedHeader, "7z signature header");
    return header;
  }
  const std::uint64_t offset = LoadLe64(signature, kNextHeaderOffsetOffset);
  const std::uint64_t size = LoadLe64(signature, kNextHeaderSizeOffset);
  // An archive of nothing has no header at all.
  if (size == 0) return header;
  // The size is tested first, so that the subtraction cannot wrap; past this check 32 + offset +
  // size fits in 64 bits.
  if (size > kLongestSevenZipHeader || offset > UINT64_MAX - kSignatureHeaderSize - size) {
    parser.Fail(EndReason::kDamagedHeader, "7z header size");
    return header;
  }
  // Nothing is reserved for a header beyond the end of the archive.
  const std::optional<std::uint64_t> archive_size = source.Size();
  // Written with a subtraction so that no sum can overflow: in an archive of 1000 bytes a start of
  // 900 leaves 100, and a length of 200 is refused. If the archive's size is unknown everything
  // passes and ReadAllAt decides.
  const auto within = [&](std::uint64_t start, std::uint64_t length) {
    return !archive_size || (start <= *archive_size && length <= *archive_size - start);
  };
  std::vector<std::uint8_t> bytes;
  if (within(kSignatureHeaderSize + offset, size)) bytes.resize(static_cast<std::size_t>(size));
  if (bytes.empty() || !source.ReadAllAt(kSignatureHeaderSize + offset, bytes)) {
    parser.Fail(EndReason::kTruncatedHeader, "7z header");
    return header;
  }
  // Each pass either returns or replaces `bytes` with what they unpack to. Passes 0 to 3 may
  // unpack a layer; a fifth encoded layer in a row is refused, while a plain header there is still
  // read.
  for (int encoding = 0;; ++encoding) {
    HeaderReader in(bytes);
    const std::optional<std::uint8_t> id = in.Byte();
    if (id == kHeader) {
      if (!parser.ParseHeader(in, header.files)) header.files.clear();
      return header;
    }
    if (id != kEncodedHeader || encoding == kMostEncodings) {
      parser.Fail(EndReason::kDamagedHeader, "7z header");
      return header;
    }
    StreamsInfo packed;
    if (!parser.ParseStreamsInfo(in, packed)) return header;
    // Comes before the test for a single coder: an encrypted header may pair AES with LZMA and
    // would otherwise be reported as unsupported instead of encrypted.
    if (packed.folders.size() == 1 && std::any_of(packed.folders[0].coders.begin(), packed.folders[0].coders.end(),
                                                  [](const Coder& coder) { return IsCoder(coder, kAesCoder); })) {
      parser.Fail(EndReason::kEncryptedHeaders, "7z header");
      return header;
    }
    if (packed.folders.size() != 1 || packed.pack_sizes.empty() || packed.folders[0].coders.size() != 1) {
      parser.Fail(EndReason::kUnsupportedHeader, "7z header coders");
      return header;
    }
    const Folder& folder = packed.folders[0];
    const Coder& coder = folder.coders[0];
    const std::uint64_t packed_size = packed.pack_sizes[0];
    const std::uint64_t unpacked_size = folder.unpack_size();
    if (packed_size > kLongestSevenZipHeader || unpacked_size > kLongestSevenZipHeader ||
        packed.pack_position > UINT64_MAX - kSignatureHeaderSize - packed_size) {
      parser.Fail(EndReason::kDamagedHeader, "7z header size");
      return header;
    }
    std::vector<std::uint8_t> stream;
    if (within(kSignatureHeaderSize + packed.pack_position, packed_size)) {
      stream.resize(static_cast<std::size_t>(packed_size));
    }
    if (stream.size() != packed_size || !source.ReadAllAt(kSignatureHeaderSize + packed.pack_position, stream)) {
      parser.Fail(EndReason::kTruncatedHeader, "7z packed header");
      return header;
    }
    std::optional<std::vector<std::uint8_t>> unpacked;
    if (IsCoder(coder, kCopyCoder)) {
      // Stored data may be longer than the stated size but not shorter; if it is shorter,
      // `unpacked` stays empty and the header counts as damaged.
      if (unpacked_size <= stream.size())
        unpacked.emplace(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(unpacked_size));
    } else if (IsCoder(coder, kLzmaCoder) || IsCoder(coder, kLzma2Coder)) {
      unpacked = UnpackLzma(coder, stream, unpacked_size);
    } else {
      parser.Fail(EndReason::kUnsupportedHeader, "7z header coders");
      return header;
    }
    if (!unpacked) {
      parser.Fail(EndReason::kDamagedHeader, "7z packed header");
      return header;
    }
    // The coders in `packed` and the reader `in` look into the old bytes, so nothing in this pass
    // may use them after this.
    bytes = std::move(*unpacked);
  }
}

}  // namespace kelvane
