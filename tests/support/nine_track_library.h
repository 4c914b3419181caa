// A library of tracks 1 to 9, at C:\tN.mp3, and playlists of them: what the
// tests of importing again build their libraries from.
#pragma once

#include <string>
#include <vector>

struct Playlist {
  std::string name;
  std::string persistentId;  // none when empty
  std::vector<int> tracks;
};

// The library's text, its playlists in this order.
inline std::string LibraryOf(const std::vector<Playlist>& playlists) {
  std::string library =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Tracks</key><dict>";
  for (int id = 1; id <= 9; ++id) {
    library += "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" + std::to_string(id) +
               "</integer><key>Location</key><string>file://localhost/C:/t" + std::to_string(id) +
               ".mp3</string></dict>";
  }
  library += "</dict><key>Playlists</key><array>";
  for (const Playlist& playlist : playlists) {
    library += "<dict><key>Name</key><string>" + playlist.name + "</string>";
    if (!playlist.persistentId.empty())
      library += "<key>Playlist Persistent ID</key><string>" + playlist.persistentId + "</string>";
    library += "<key>Playlist Items</key><array>";
    for (int id : playlist.tracks)
      library += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>";
    library += "</array></dict>";
  }
  return library + "</array></dict></plist>\n";
}

// The lines of a playlist of `tracks`.
inline std::string LinesOf(const std::vector<int>& tracks) {
  std::string lines;
  for (int id : tracks) lines += "C:\\t" + std::to_string(id) + ".mp3\r\n";
  return lines;
}
