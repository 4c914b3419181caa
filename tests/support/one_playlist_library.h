// A small library as iTunes writes one: its media folder ("Music Folder"),
// when given, before the tracks (or last, as some versions of iTunes 12
// write it), and one playlist, "All", of every track in the order given.
#pragma once

#include <string>
#include <vector>

enum class MusicFolderAt { BeforeTheTracks, Last };

inline std::string OnePlaylistLibrary(const std::vector<std::string>& locations, const std::string& musicFolder = "",
                                      MusicFolderAt at = MusicFolderAt::BeforeTheTracks) {
  const std::string musicFolderKey = musicFolder.empty()
                                         ? std::string()
                                         : "<key>Music Folder</key><string>" + musicFolder + "</string>";
  std::string library = "<plist version='1.0'><dict><key>Major Version</key><integer>1</integer>";
  if (at == MusicFolderAt::BeforeTheTracks) library += musicFolderKey;
  library += "<key>Tracks</key><dict>";
  std::string entries;
  for (size_t at = 0; at < locations.size(); ++at) {
    const std::string id = std::to_string(at + 1);
    library += "<key>" + id + "</key><dict><key>Track ID</key><integer>" + id +
               "</integer><key>Location</key><string>" + locations[at] + "</string></dict>";
    entries += "<dict><key>Track ID</key><integer>" + id + "</integer></dict>";
  }
  return library + "</dict><key>Playlists</key><array><dict><key>Name</key><string>All</string>" +
         "<key>Playlist Items</key><array>" + entries + "</array></dict></array>\n\t" +
         (at == MusicFolderAt::Last ? musicFolderKey : std::string()) + "\n</dict>\n</plist>\n";
}
