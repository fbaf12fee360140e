// Inside a layer, the subsystem folders depend on each other in one direction
// only: an include that closes a loop between two folders fails here, with
// the loop and one include of each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

// The folder of a file below a layer's directory: its first component, or "."
// for a file at the top of the layer.
std::string FolderOf(const fs::path& relative) {
  auto first = relative.begin();
  return std::next(first) == relative.end() ? "." : first->string();
}

// Folder -> folder it includes from -> one include that shows it.
using FolderGraph = std::map<std::string, std::map<std::string, std::string>>;

FolderGraph ReadFolderGraph(const std::string& layer) {
  const fs::path root = fs::path(TW_SOURCE_DIR) / "src" / layer;
  const std::regex include("^\\s*#\\s*include\\s+\"" + layer + "/([^\"]+)\"");
  FolderGraph graph;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string from = FolderOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = FolderOf(fs::path(m[1].str()));
      if (to != from) graph[from].emplace(to, relative.string() + " includes " + layer + "/" + m[1].str());
    }
  }
  return graph;
}

// One loop of the graph as its steps, or none.
std::vector<std::string> FindLoop(const FolderGraph& graph) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> loop;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = 1;
    path.push_back(folder);
    auto edges = graph.find(folder);
    if (edges != graph.end()) {
      for (const auto& [to, example] : edges->second) {
        if (state[to] == 1) {
          auto at = std::find(path.begin(), path.end(), to);
          for (auto step = at; step != path.end(); ++step) {
            const std::string& next = std::next(step) == path.end() ? to : *std::next(step);
            loop.push_back(graph.at(*step).at(next));
          }
          return true;
        }
        if (state[to] == 0 && visit(to)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, edges] : graph)
    if (state[folder] == 0 && visit(folder)) break;
  return loop;
}

TEST(FolderCycles, NoLayerHasALoopBetweenItsFolders) {
  for (const char* layer : {"platform", "kit", "shared", "door", "sysman"}) {
    std::vector<std::string> loop = FindLoop(ReadFolderGraph(layer));
    std::string shown;
    for (const std::string& step : loop) shown += "\n  " + step;
    EXPECT_TRUE(loop.empty()) << layer << " has a loop between its folders:" << shown;
  }
}

TEST(FolderCycles, FindsALoopOfThreeFolders) {
  FolderGraph graph = {{"a", {{"b", "a/x.cpp includes b/y.h"}}},
                       {"b", {{"c", "b/y.cpp includes c/z.h"}}},
                       {"c", {{"a", "c/z.cpp includes a/x.h"}}},
                       {".", {{"a", "main.cpp includes a/x.h"}}}};
  EXPECT_EQ(FindLoop(graph).size(), 3u);
  graph["c"].clear();
  EXPECT_TRUE(FindLoop(graph).empty());
}

}  // namespace
}  // namespace tw
