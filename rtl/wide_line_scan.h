// The wide scans' body, written once for every vector kind: byte_scan.cpp includes it inside a
// namespace of each kind, under that kind's target, after defining its Vec (the vector type V,
// kWidth and the operations below). The kinds that look bytes up share one loop (WideScan); the
// kind that does not has loops of its own (PairScan, CountedScan). It includes nothing and has no
// include guard.

struct TextVectors {
  typename Vec::V lf, cr, eof, chars[kScanPrefix];
};

// Two vectors a round, whose CRs are told by one test: a long run of CRs is passed at the speed
// of memory, not of the loop. Out of line, at the start of a cache line's half, so that where
// its loop falls does not move with the code around it.
__attribute__((noinline, aligned(32))) std::size_t WideSkipCrs(const char* data, std::size_t size) noexcept {
  const typename Vec::V cr = Vec::Set(kCr);
  std::size_t i = 0;
  for (; i + 2 * Vec::kWidth <= size; i += 2 * Vec::kWidth) {
    const auto both = Vec::And(Vec::Eq(Vec::Load(data + i), cr), Vec::Eq(Vec::Load(data + i + Vec::kWidth), cr));
    if (Vec::Mask(both) != Vec::kAllPlaces) break;
  }
  for (; i + Vec::kWidth <= size; i += Vec::kWidth) {
    const unsigned notCr = ~Vec::Mask(Vec::Eq(Vec::Load(data + i), cr)) & Vec::kAllPlaces;
    if (notCr != 0) return i + static_cast<std::size_t>(__builtin_ctz(notCr));
  }
  return i + SkipCrsPortable(data + i, size - i);
}

// The bit of the first place among candidates (places of data[i, i + kWidth) that hold the first
// character) where the text's first characters may start, or 0: character by character from the
// first, where all follow contiguously (a match), and where a run of them is broken by a CR that
// the next character, or another CR, follows (a match with CRs left out may start there, and is
// looked at place by place). Made small in every kind: it runs at a few rounds of a line, and the
// SSE2 scan's, made for speed, took 0.5 KiB more of the exe.
__attribute__((noinline, optimize("Os"))) unsigned FirstMatchIn(const char* data, std::size_t size, std::size_t i,
                                                                unsigned candidates, bool crNear, const TextVectors& t,
                                                                const LineStops& stops) {
  using V = typename Vec::V;
  V run = Vec::Set(-1);
  V brokenByCr = Vec::Zero();
  for (std::size_t k = 1; k < stops.length; ++k) {
    const V atK = Vec::Load(data + i + k);
    if (crNear) {
      const V afterK = Vec::Load(data + i + k + 1);
      const V goesOn = Vec::Or(Vec::Eq(afterK, t.chars[k]), Vec::Eq(afterK, t.cr));
      brokenByCr = Vec::Or(brokenByCr, Vec::And(Vec::And(run, Vec::Eq(atK, t.cr)), goesOn));
    }
    run = Vec::And(run, Vec::Eq(atK, t.chars[k]));
  }
  const unsigned matches = candidates & Vec::Mask(run);
  const unsigned first = matches & (0u - matches);
  for (unsigned left = candidates & Vec::Mask(brokenByCr) & ~matches; left != 0; left &= left - 1) {
    const unsigned bit = left & (0u - left);
    if (first != 0 && bit > first) break;
    if (MayStartAt<WideSkipCrs>(data, size, i + static_cast<unsigned>(__builtin_ctz(left)), stops)) return bit;
  }
  return first;
}

// What a scan compares, as vectors, and the mark places of a text block.
struct ScanVectors {
  TextVectors t;
  typename Vec::V last;  // the last character compared
  std::size_t lastAt;
  // Where the vector kind can look bytes up (Vec::kLooksUp): the entry that a byte's low four
  // bits pick is the byte itself for LF, CR unless CRs are counted, and the first character, so
  // that a byte is one of them exactly where it picks itself. Other entries hold 0x80 and their
  // place, which no byte picks (the lookup gives 0 for a byte above 0x7F). A 0x1A is no entry:
  // it ends the line only at a mark place, which the scan looks at on its own.
  typename Vec::V entries;
  bool looksUp;
  // 0xFF at each mark place, read at a vector's distance into its text block.
  alignas(32) char marks[kTextBlock + kWidestScan];
};

SCAN_INLINE void Prepare(const LineStops& stops, bool countCrs, ScanVectors& v) {
  v.t.lf = Vec::Set(kLf);
  v.t.cr = Vec::Set(kCr);
  v.t.eof = Vec::Set(kEof);
  for (std::size_t k = 0; k < kScanPrefix; ++k) v.t.chars[k] = Vec::Set(k < stops.length ? stops.text[k] : '\0');
  v.lastAt = stops.length - 1;
  v.last = v.t.chars[v.lastAt];
  __builtin_memset(v.marks, 0, sizeof v.marks);
  v.looksUp = true;
  if constexpr (Vec::kLooksUp) {
    alignas(16) char entries[16];
    for (unsigned n = 0; n < 16; ++n) entries[n] = static_cast<char>(0x80 | n);
    entries[kLf & 15] = kLf;
    if (!countCrs) entries[kCr & 15] = kCr;
    const auto first = static_cast<unsigned char>(stops.text[0]);
    // A first character above 0x7F, or whose entry a line byte holds, cannot be looked up.
    v.looksUp = first <= 0x7F && entries[first & 15] == static_cast<char>(0x80 | (first & 15));
    entries[first & 15] = static_cast<char>(first);
    v.entries = Vec::Table(entries);
  }
  v.marks[stops.markAt] = -1;
  if (stops.markAt < kWidestScan) v.marks[stops.markAt + kTextBlock] = -1;
}

// The line ends among data[i, i + kWidth), and the CRs when they stop the scan.
template <bool kCountCrs>
SCAN_INLINE typename Vec::V EndsAt(typename Vec::V here, std::size_t i, const ScanVectors& v) {
  const auto ends =
      Vec::Or(Vec::Eq(here, v.t.lf), Vec::And(Vec::Eq(here, v.t.eof), Vec::Load(v.marks + (i & (kTextBlock - 1)))));
  return kCountCrs ? ends : Vec::Or(ends, Vec::Eq(here, v.t.cr));
}

// The bytes of here that may need a closer look, by the lookup: LF, CRs where they stop the
// scan, and the first character.
SCAN_INLINE typename Vec::V MayStop(typename Vec::V here, const ScanVectors& v) {
  return Vec::Eq(Vec::Lookup(v.entries, here), here);
}

// The places of firsts, which hold the first character at data[0, kWidth), that the second
// follows, or a CR that the second or another CR follows: only there may a match start.
SCAN_INLINE typename Vec::V Followed(const char* data, typename Vec::V firsts, const ScanVectors& v) {
  const auto next = Vec::Load(data + 1);
  const auto afterCr = Vec::Load(data + 2);
  const auto goesOn = Vec::Or(Vec::Eq(afterCr, v.t.chars[1]), Vec::Eq(afterCr, v.t.cr));
  return Vec::And(firsts, Vec::Or(Vec::Eq(next, v.t.chars[1]), Vec::And(Vec::Eq(next, v.t.cr), goesOn)));
}

// Whether the second character may follow a first character of the round at data[0, 2 kWidth),
// CRs left out: it stands somewhere in the round after its first byte, or only CRs lead out of it.
SCAN_INLINE bool SecondMayFollow(const char* data, typename Vec::V second) {
  const auto seconds =
      Vec::Or(Vec::Eq(Vec::Load(data + 1), second), Vec::Eq(Vec::Load(data + 1 + Vec::kWidth), second));
  return !Vec::None(seconds) || data[2 * Vec::kWidth] == kCr;
}

// Whether a round of two vectors at data[at] fits in data[0, size), with the text's first
// kScanPrefix characters and two bytes more readable behind it.
SCAN_INLINE bool RoundFits(std::size_t at, std::size_t size) {
  return at + 2 * Vec::kWidth + kScanPrefix + 1 <= size;
}

// The first stop in data[i, i + kWidth), worked out exactly, or kWidth when there is none: a line
// end (or a CR, when it stops the scan), or the first place where the text's first characters
// may start. The second character must follow the first, or a CR that the second or another CR
// follows: elsewhere no match starts.
__attribute__((noinline)) unsigned StopIn(const char* data, std::size_t size, std::size_t i, const ScanVectors& v,
                                          const LineStops& stops, bool countCrs) {
  using V = typename Vec::V;
  const V here = Vec::Load(data + i);
  const unsigned endMask = Vec::Mask(countCrs ? EndsAt<true>(here, i, v) : EndsAt<false>(here, i, v));
  const unsigned limit = endMask != 0 ? static_cast<unsigned>(__builtin_ctz(endMask)) : Vec::kWidth;
  unsigned firstMask = Vec::Mask(Vec::Eq(here, v.t.chars[0])) & (limit >= 32 ? ~0u : (1u << limit) - 1);
  const bool crNear = Vec::Mask(Vec::Or(Vec::Eq(here, v.t.cr), Vec::Eq(Vec::Load(data + i + v.lastAt), v.t.cr))) != 0;
  if (firstMask != 0 && stops.length > 1) firstMask &= Vec::Mask(Followed(data + i, Vec::Set(-1), v));
  unsigned stopMask = endMask;
  if (firstMask != 0) stopMask |= FirstMatchIn(data, size, i, firstMask, crNear, v.t, stops);
  return stopMask != 0 ? static_cast<unsigned>(__builtin_ctz(stopMask)) : Vec::kWidth;
}

// Whether the round at data[0, 2 kWidth) (its vectors low and high, and what the loop looked up
// in them, mayLow and mayHigh), which holds a byte looked up or a mark place, needs a closer
// look: it holds a line end, or a CR that stops the scan, or a place where the text's first and
// last compared characters stand as in a match, or one where the first character stands with a
// CR near that the second or another CR follows.
template <bool kCountCrs>
SCAN_INLINE bool NeedsCloserLook(const char* data, typename Vec::V low, typename Vec::V high, typename Vec::V mayLow,
                                 typename Vec::V mayHigh, bool markEnds, const ScanVectors& v, const LineStops& stops) {
  using V = typename Vec::V;
  constexpr std::size_t kWidth = Vec::kWidth;
  if (markEnds) return true;
  const V cr = v.t.cr;
  // Where CRs are counted, a round of first characters among CRs is passed by whether the
  // second character stands there at all (or only CRs lead out of it), before any first
  // character is looked at: lines of a first character and CRs cost little more than lines of
  // CRs.
  if (kCountCrs && stops.length > 1 && !SecondMayFollow(data, v.t.chars[1]) &&
      Vec::None(Vec::Or(Vec::Eq(low, v.t.lf), Vec::Eq(high, v.t.lf)))) {
    return false;
  }
  const V lowFirsts = Vec::Eq(low, v.t.chars[0]);
  const V highFirsts = Vec::Eq(high, v.t.chars[0]);
  // The bytes looked up besides the first character: a LF, or a CR that stops the scan.
  if (!Vec::None(Vec::Or(Vec::AndNot(lowFirsts, mayLow), Vec::AndNot(highFirsts, mayHigh)))) return true;
  if (Vec::None(Vec::Or(lowFirsts, highFirsts))) return false;
  const V highBehind = Vec::Load(data + kWidth + v.lastAt);
  const V pairs = Vec::Or(Vec::And(lowFirsts, Vec::Eq(Vec::Load(data + v.lastAt), v.last)),
                          Vec::And(highFirsts, Vec::Eq(highBehind, v.last)));
  if (!Vec::None(pairs)) return true;
  V crsBy = Vec::Eq(highBehind, cr);
  if (kCountCrs) crsBy = Vec::Or(crsBy, Vec::Or(Vec::Eq(low, cr), Vec::Eq(high, cr)));
  return !Vec::None(crsBy) && (stops.length == 1 || !Vec::None(Vec::Or(Followed(data, lowFirsts, v),
                                                                       Followed(data + kWidth, highFirsts, v))));
}

// Two vectors a round, with the text's first kScanPrefix characters and two bytes more readable
// behind them. A round is quiet, and passed at once, when it holds no line end, no CR that stops
// the scan, and no place where the text's first and last compared characters stand as they
// would in a match; a round that holds the first character with a CR near is not quiet either,
// unless no second character follows, as the CR may be left out of a match. Each vector of the
// few rounds that are not quiet is worked out exactly. A round holds one mark place at most, as
// it is no longer than half a text block: the byte there is looked at alone, so that a 0x1A
// anywhere else costs nothing. Whether CRs are counted is decided once, outside the loop that
// nearly every byte goes through.
template <bool kCountCrs>
SCAN_INLINE std::size_t WideScan(const char* data, std::size_t size, const LineStops& stops, std::size_t* crs) {
  using V = typename Vec::V;
  constexpr std::size_t kWidth = Vec::kWidth;
  ScanVectors v;
  Prepare(stops, kCountCrs, v);
  V counters = Vec::Zero();
  unsigned rounds = 0;
  std::size_t count = 0;
  // The CRs counted so far, and those among data[at, at + stopAt) of a vector where the scan stops.
  const auto stopAt = [&](std::size_t at, unsigned into) {
    if (kCountCrs)
      *crs += count + Vec::Sum(counters) + BitsBelow(Vec::Mask(Vec::Eq(Vec::Load(data + at), v.t.cr)), into);
    return at + into;
  };
  std::size_t i = 0;
  if (!v.looksUp) {
    // A first character that the lookup cannot tell apart: each vector is looked at exactly.
    for (; i + kWidth + kScanPrefix + 1 <= size; i += kWidth) {
      const unsigned into = StopIn(data, size, i, v, stops, kCountCrs);
      if (into < kWidth) return stopAt(i, into);
      if (kCountCrs) count += BitsBelow(Vec::Mask(Vec::Eq(Vec::Load(data + i), v.t.cr)), 32);
    }
    if (kCountCrs) *crs += count;
    return i + FindLineStopPortable(data + i, size - i, From(stops, i), crs);
  }
  // Most rounds of most lines hold none of the bytes looked up: passed by one lookup each, in a
  // loop of their own. Those that hold the first character are passed there too, unless a line
  // byte or a look-alike was looked up as well, or a match may start there.
  static_assert(2 * kWidth <= kTextBlock, "a round holds one mark place at most");
  const V cr = v.t.cr;
  // The next mark place at or after the round.
  std::size_t mark = i + MarkDistance(i, stops.markAt);
  for (; RoundFits(i, size); i += 2 * kWidth) {
    bool closer = false;
    for (; RoundFits(i, size); i += 2 * kWidth) {
      const V low = Vec::Load(data + i);
      const V high = Vec::Load(data + i + kWidth);
      const V mayLow = MayStop(low, v);
      const V mayHigh = MayStop(high, v);
      bool markEnds = false;
      if (mark < i + 2 * kWidth) {
        markEnds = data[mark] == kEof;
        mark += kTextBlock;
      }
      if (markEnds || !Vec::None(Vec::Or(mayLow, mayHigh))) [[unlikely]] {
        // The SSSE3 scan sums the CRs counted so far first, so that no register holds its
        // counters while the round is looked at: kept there, the compiler gave them none in the
        // loop either, and every round waited for the last one's store. The AVX2 scan's sum
        // costs more than it saves.
        constexpr bool kSumFirst = kCountCrs && kWidth == 16;
        if (kSumFirst) count += Vec::Sum(counters);
        closer = NeedsCloserLook<kCountCrs>(data + i, low, high, mayLow, mayHigh, markEnds, v, stops);
        if (kSumFirst) {
          counters = Vec::Zero();
          rounds = 0;
        }
        if (closer) break;
      }
      if (kCountCrs) {
        counters = Vec::Sub(Vec::Sub(counters, Vec::Eq(low, cr)), Vec::Eq(high, cr));
        if (++rounds == 127) {
          count += Vec::Sum(counters);
          counters = Vec::Zero();
          rounds = 0;
        }
      }
    }
    if (!closer) break;
    for (std::size_t at = i; at < i + 2 * kWidth; at += kWidth) {
      const unsigned into = StopIn(data, size, at, v, stops, kCountCrs);
      if (into < kWidth) return stopAt(at, into);
      if (kCountCrs) count += BitsBelow(Vec::Mask(Vec::Eq(Vec::Load(data + at), cr)), 32);
    }
  }
  if (kCountCrs) *crs += count + Vec::Sum(counters);
  return i + FindLineStopPortable(data + i, size - i, From(stops, i), crs);
}

// Where CRs stop the scan, the kind that looks nothing up passes a round only by the text's first
// and last compared characters standing as in a match: every place is compared as a pair, so
// that a line of first characters costs what plain text costs (9 ms per 256 MiB in the cache,
// where a test for line bytes and first characters alone took 10 on plain text and 17 on "NE"
// repeated). Its loop has no more values than its eight registers hold. The first round of two
// vectors from i that holds a line end or a CR, or such a pair, or a 0x1A at a mark place; or
// where too few bytes are left for a round.
__attribute__((noinline, aligned(32))) std::size_t QuietPairs(const char* data, std::size_t size, std::size_t i,
                                                              const ScanVectors& v, std::size_t markAt) noexcept {
  using V = typename Vec::V;
  constexpr std::size_t kWidth = Vec::kWidth;
  const V lf = v.t.lf, cr = v.t.cr, first = v.t.chars[0], last = v.last;
  const char* const behind = data + v.lastAt;
  std::size_t mark = i + MarkDistance(i, markAt);
  for (; RoundFits(i, size); i += 2 * kWidth) {
    const V low = Vec::Load(data + i);
    const V high = Vec::Load(data + i + kWidth);
    const V pairs = Vec::Or(Vec::And(Vec::Eq(low, first), Vec::Eq(Vec::Load(behind + i), last)),
                            Vec::And(Vec::Eq(high, first), Vec::Eq(Vec::Load(behind + i + kWidth), last)));
    const V ends = Vec::Or(Vec::Or(Vec::Eq(low, lf), Vec::Eq(low, cr)), Vec::Or(Vec::Eq(high, lf), Vec::Eq(high, cr)));
    if (!Vec::None(Vec::Or(ends, pairs))) return i;
    if (mark < i + 2 * kWidth) {
      if (data[mark] == kEof) return i;
      mark += kTextBlock;
    }
  }
  return i;
}

// The scan where CRs stop it, for the kind that looks nothing up: rounds passed by QuietPairs,
// the one it stops at worked out exactly, and the vector before it too. A first character there
// may start a match that a CR breaks (a CR is left out of a match), and such a CR lies no further
// on than lastAt, in the round the pairs stopped at: no earlier round passed holds a CR.
SCAN_INLINE std::size_t PairScan(const char* data, std::size_t size, const LineStops& stops) {
  constexpr std::size_t kWidth = Vec::kWidth;
  static_assert(kScanPrefix <= kWidth, "a match broken by a CR starts at most a vector before it");
  ScanVectors v;
  Prepare(stops, false, v);
  std::size_t i = 0;
  for (;;) {
    const std::size_t from = i;
    i = QuietPairs(data, size, i, v, stops.markAt);
    const std::size_t before = i > from ? i - kWidth : i;
    if (!RoundFits(i, size)) {
      i = before;
      break;
    }
    for (std::size_t at = before; at < i + 2 * kWidth; at += kWidth) {
      const unsigned into = StopIn(data, size, at, v, stops, false);
      if (into < kWidth) return at + into;
    }
    i += 2 * kWidth;
  }
  return i + FindLineStopPortable(data + i, size - i, From(stops, i), nullptr);
}

// Where CRs are counted, the kind that looks nothing up passes a round unless it holds a LF or a
// 0x1A at a mark place, or a first character that the second may follow, CRs left out: the
// second stands in the round after its first byte, or only CRs lead out of it. A match starts
// nowhere else, so that a line of first characters and CRs costs what a line of CRs costs. The
// CRs of the rounds passed are added to crs. The first round from i that is not passed, or where
// too few bytes are left for a round. A text of one character stops at every first character.
__attribute__((noinline, aligned(32))) std::size_t QuietCounted(const char* data, std::size_t size, std::size_t i,
                                                                const ScanVectors& v, const LineStops& stops,
                                                                std::size_t& crs) noexcept {
  using V = typename Vec::V;
  constexpr std::size_t kWidth = Vec::kWidth;
  const V lf = v.t.lf, cr = v.t.cr, first = v.t.chars[0], second = v.t.chars[1];
  const bool single = stops.length == 1;
  std::size_t mark = i + MarkDistance(i, stops.markAt);
  bool stopped = false;
  while (!stopped && RoundFits(i, size)) {
    // Byte counters, summed before any of them can pass 255.
    V counters = Vec::Zero();
    for (unsigned rounds = 0; rounds < 127 && RoundFits(i, size); ++rounds, i += 2 * kWidth) {
      const V low = Vec::Load(data + i);
      const V high = Vec::Load(data + i + kWidth);
      bool ends = !Vec::None(Vec::Or(Vec::Eq(low, lf), Vec::Eq(high, lf)));
      if (mark < i + 2 * kWidth) {
        ends = ends || data[mark] == kEof;
        mark += kTextBlock;
      }
      if (ends || (!Vec::None(Vec::Or(Vec::Eq(low, first), Vec::Eq(high, first))) &&
                   (single || SecondMayFollow(data + i, second)))) {
        stopped = true;
        break;
      }
      counters = Vec::Sub(Vec::Sub(counters, Vec::Eq(low, cr)), Vec::Eq(high, cr));
    }
    crs += Vec::Sum(counters);
  }
  return i;
}

// The scan where CRs are counted, for the kind that looks nothing up: rounds passed by
// QuietCounted, the one it stops at worked out exactly.
SCAN_INLINE std::size_t CountedScan(const char* data, std::size_t size, const LineStops& stops, std::size_t* crs) {
  constexpr std::size_t kWidth = Vec::kWidth;
  ScanVectors v;
  Prepare(stops, true, v);
  std::size_t i = 0;
  for (;;) {
    i = QuietCounted(data, size, i, v, stops, *crs);
    if (!RoundFits(i, size)) break;
    for (std::size_t at = i; at < i + 2 * kWidth; at += kWidth) {
      const unsigned into = StopIn(data, size, at, v, stops, true);
      const unsigned crsHere = Vec::Mask(Vec::Eq(Vec::Load(data + at), v.t.cr));
      if (into < kWidth) {
        *crs += BitsBelow(crsHere, into);
        return at + into;
      }
      *crs += BitsBelow(crsHere, 32);
    }
    i += 2 * kWidth;
  }
  return i + FindLineStopPortable(data + i, size - i, From(stops, i), crs);
}

// Placed at the start of a cache line: the scans' loops ran up to a quarter slower or faster by
// where they fell within one, so that a change anywhere before them in this file moved them.
__attribute__((aligned(64))) std::size_t WideFindLineStop(const char* data, std::size_t size, LineStops stops,
                                                          std::size_t* crs) noexcept {
  // A 0x1A among the characters compared could be a line end in the middle of a contiguous match.
  for (std::size_t k = 1; k < stops.length; ++k) {
    if (stops.text[k] == kEof) return FindLineStopPortable(data, size, stops, crs);
  }
  if (crs != nullptr) {
    if constexpr (!Vec::kLooksUp) {
      return CountedScan(data, size, stops, crs);
    } else {
      return WideScan<true>(data, size, stops, crs);
    }
  }
  if constexpr (!Vec::kLooksUp) {
    return PairScan(data, size, stops);
  } else {
    return WideScan<false>(data, size, stops, crs);
  }
}
