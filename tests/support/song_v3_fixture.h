// A cleared context for the readers of version 3 and 4 files: the version taken from
// an identification string, every effect kept, and the song structure and body read
// from bytes composed with the song builders.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "context_fixture.h"
#include "core/beat_event.h"
#include "gp_file.h"
#include "gpread/song_v3.h"
#include "gpread/beats_v3.h"

namespace lorvane::test {

class SongV3Test : public ContextTest {
 protected:
  // The version of `ident`, as the identification derives it.
  void UseIdent(const std::string& ident) {
    std::snprintf(pP->FileType, sizeof pP->FileType, "%s", ident.c_str());
    pP->VerMaj = static_cast<uint8_t>(ident[20] - '0');
    pP->VerMin = static_cast<uint16_t>((ident[22] - '0') * 10 + (ident[23] - '0'));
    pP->Version = static_cast<uint16_t>(pP->VerMaj * 100 + pP->VerMin);
  }

  // Attaches `bytes` (a song structure, then possibly a body) and reads the structure.
  uint16_t ReadStructure(const std::vector<uint8_t>& bytes, const std::string& ident) {
    UseIdent(ident);
    Attach(bytes);
    return ReadSongV3();
  }

  // Reads the structure, then the body.
  uint16_t ReadAll(const std::vector<uint8_t>& bytes, const std::string& ident) {
    if (ReadStructure(bytes, ident)) return 1;
    return ReadBodyV3();
  }

  uint16_t ReadSong(const SongSpec& song) {
    ByteBuilder b;
    PutSongStructure(b, song);
    PutBody(b, song);
    return ReadAll(b.Bytes(), song.Ident);
  }

  // The failure report of a failure without a result code, at input offset `offset` and
  // at the element numbers (counted from 1) that the report prints.
  static std::string Failure(const std::string& message, uint32_t offset, int measure, int track,
                             int beat, int string) {
    char position[96];
    std::snprintf(position, sizeof position, "Ofs 0x%08x M:%d T:%d Nt:%d S:%d\r\n", offset, measure,
                  track, beat, string);
    return message + " in t.gp4\r\n" + pP->FileType + "\r\n" + position + kNotTranslated;
  }

  // The events of a track, in list order.
  static std::vector<const BeatEvent*> Events(int track) {
    std::vector<const BeatEvent*> out;
    for (const BeatEvent* ev = pP->Tracks[track].FirstEvent; ev; ev = ev->Next) out.push_back(ev);
    return out;
  }
};

}  // namespace lorvane::test
