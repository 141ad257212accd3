// SVG drawing: a well-formed file whose solid and dashed paths are the
// visible and hidden edges of an isometric view.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

using namespace gmtest;

namespace {

// A file that cannot be opened reads as an empty string, which parseXml then reports as having no
// root element.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One element of the drawing: its name, attributes and the element it is in.
struct Element {
    // parentId is the id attribute of the enclosing element, empty for the root and inside an
    // element without an id.
    std::string name, parentId;
    std::map<std::string, std::string> attributes;
};

// Reads the markup as XML does, failing on what is not well-formed
// (unbalanced or crossed tags, unquoted or repeated attributes, stray '<'
// or '&'). Returns the elements in document order, or an explanation.
bool parseXml(const std::string& text, std::vector<Element>& out, std::string& why) {
    // One pass over the text with i at the next unread character. Each turn consumes a character
    // between tags, an end tag, or a whole start tag with its attributes. The first violation ends
    // the pass; the elements finished by then stay in out.
    size_t i = 0;
    if (text.compare(0, 5, "<?xml") == 0) i = text.find("?>") + 2;
    // The elements entered but not yet left, innermost last. It serves to match end tags and to
    // tell each new element its parent.
    std::vector<std::pair<std::string, std::string>> open;  // name, id
    bool rootSeen = false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_'; };
    while (i < text.size()) {
        if (text[i] != '<') {
            // Every '&' fails, entities included, and text other than white space is accepted only
            // inside an element. A drawing that starts to use entities needs this reader extended.
            if (text[i] == '&' || (!std::isspace(static_cast<unsigned char>(text[i])) && open.empty()))
                return why = "character data outside elements or a bare '&'", false;
            ++i;
            continue;
        }
        if (text.compare(i, 2, "</") == 0) {
            size_t end = text.find('>', i);
            if (end == std::string::npos || open.empty()) return why = "unmatched end tag", false;
            if (text.substr(i + 2, end - i - 2) != open.back().first) return why = "crossed tags", false;
            open.pop_back();
            i = end + 1;
            continue;
        }
        // An empty stack after a first element means the root is already closed, so another start
        // tag would be a second root.
        if (rootSeen && open.empty()) return why = "more than one root element", false;
        Element e;
        size_t j = i + 1;
        while (j < text.size() && isName(text[j])) e.name += text[j++];
        if (e.name.empty()) return why = "bare '<'", false;
        bool selfClosed = false;
        // Each turn skips white space, then either ends the tag or reads one key="value" pair.
        for (;;) {
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
            if (j >= text.size()) return why = "unterminated tag", false;
            if (text.compare(j, 2, "/>") == 0) { selfClosed = true; j += 2; break; }
            if (text[j] == '>') { ++j; break; }
            std::string key;
            while (j < text.size() && isName(text[j])) key += text[j++];
            // The length is tested before text[j + 1] is read, so a tag cut off right after a key
            // is reported and not read past the end.
            if (key.empty() || j + 1 >= text.size() || text[j] != '=' || text[j + 1] != '"')
                return why = "attribute without a quoted value in <" + e.name + ">", false;
            size_t close = text.find('"', j + 2);
            if (close == std::string::npos) return why = "unterminated attribute value", false;
            // j is at the '=', so the value starts at j + 2. For width="40" the closing quote is
            // at j + 4 and the value is 2 characters long.
            std::string value = text.substr(j + 2, close - j - 2);
            if (value.find_first_of("<&") != std::string::npos) return why = "markup in an attribute", false;
            // emplace leaves an existing key untouched and says so in second, which is how a
            // repeated attribute is noticed.
            if (!e.attributes.emplace(key, value).second) return why = "repeated attribute " + key, false;
            j = close + 1;
        }
        // Read before the element itself is pushed; the other way round it would become its own
        // parent.
        e.parentId = open.empty() ? "" : open.back().second;
        if (!selfClosed) open.emplace_back(e.name, e.attributes["id"]);
        rootSeen = true;
        // The move empties e, so it has to come after the name and id were copied to the stack.
        out.push_back(std::move(e));
        i = j;
    }
    if (!open.empty()) return why = "unclosed <" + open.back().first + ">", false;
    if (!rootSeen) return why = "no root element", false;
    return true;
}

// The points of a path's "Mx y Lx y ..." data (moves and lines only).
std::vector<std::pair<double, double>> pathPoints(std::string d) {
    // rfind with position 0 looks only at the start of the string, so this checks that the path
    // begins with a move.
    EXPECT_EQ(d.rfind('M', 0), 0u) << d;
    // Rules out curve commands, commas and exponents, which the number reading below would stop at
    // or misread.
    EXPECT_EQ(d.find_first_not_of("ML0123456789.- "), std::string::npos) << d;
    // Blanking the letters leaves plain numbers: "M1 2 L3 4" reads as the points (1, 2) and (3,
    // 4).
    for (char& c : d)
        if (c == 'M' || c == 'L') c = ' ';
    std::vector<std::pair<double, double>> pts;
    std::istringstream in(d);
    double x, y;
    while (in >> x >> y) pts.emplace_back(x, y);
    return pts;
}

struct Drawing {
    std::map<std::string, std::string> visibleStyle, hiddenStyle;
    std::vector<std::vector<std::pair<double, double>>> visible, hidden;
    double width = 0, height = 0;
};

// Sorts the paths by the id of the group they sit directly in: those in "visible" are visible, the
// others count as hidden.
Drawing readDrawing(const std::string& path) {
    std::vector<Element> elements;
    std::string why;
    const std::string text = readFile(path);
    // ASSERT cannot be used in a function that returns a value, so after a parse failure the
    // elements read so far are still evaluated.
    EXPECT_TRUE(parseXml(text, elements, why)) << why;
    Drawing d;
    if (elements.empty()) return d;
    EXPECT_EQ(elements[0].name, "svg");
    EXPECT_EQ(elements[0].attributes["xmlns"], "http://www.w3.org/2000/svg");
    // stod throws if the attribute is missing or does not start with a number, which fails the
    // test.
    d.width = std::stod(elements[0].attributes["width"]);
    d.height = std::stod(elements[0].attributes["height"]);
    for (const Element& e : elements) {
        if (e.name == "g" && e.attributes.count("id")) {
            (e.attributes.at("id") == "visible" ? d.visibleStyle : d.hiddenStyle) = e.attributes;
        } else if (e.name == "path") {
            auto pts = pathPoints(e.attributes.at("d"));
            EXPECT_GE(pts.size(), 2u);
            (e.parentId == "visible" ? d.visible : d.hidden).push_back(pts);
        }
    }
    return d;
}

// Gives each test a directory of its own and removes it afterwards together with the files named
// through file().
class GmDrawing : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so dir_ must be a writable array and file() gives usable
    // paths only after this.
    void SetUp() override { ASSERT_NE(mkdtemp(dir_), nullptr); }
    void TearDown() override {
        // The files go first because rmdir removes only an empty directory. Names that were never
        // written just fail to be removed, and a link is removed without touching its target.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_);
    }
    std::string file(const char* name) {
        // Only registers the name for removal and creates nothing, as the export refuses a name
        // that exists.
        files_.push_back(std::string(dir_) + "/" + name);
        return files_.back();
    }
    char dir_[32] = "/tmp/gmk-svg-XXXXXX";
    std::vector<std::string> files_;
};

}  // namespace

TEST_F(GmDrawing, BlockShowsNineVisibleAndThreeDashedHiddenEdges) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    const std::string path = file("block.svg");
    ASSERT_EQ(GM_PART_export_svg(1, &block, path.c_str()), GM_ERR_OK);

    Drawing d = readDrawing(path);
    // The view shows three faces of four edges each; three edges are shared by two of them, so 12
    // - 3 = 9 are visible, and 3 of the block's 12 remain hidden.
    EXPECT_EQ(d.visible.size(), 9u);
    EXPECT_EQ(d.hidden.size(), 3u);
    EXPECT_EQ(d.hiddenStyle.count("stroke-dasharray"), 1u);
    EXPECT_EQ(d.visibleStyle.count("stroke-dasharray"), 0u);
    // SVG fills paths with black unless told otherwise.
    EXPECT_EQ(d.visibleStyle["fill"], "none");

    // Straight edges are single segments; the three hidden ones meet at the
    // corner away from the eye, and that corner is inside the outline.
    std::map<std::pair<long, long>, int> ends;
    for (const auto& l : d.hidden) {
        ASSERT_EQ(l.size(), 2u);
        // Rounding to whole units gives ends of different paths at the same corner one key,
        // despite small differences in the written numbers.
        for (const auto& p : l) ++ends[{std::lround(p.first), std::lround(p.second)}];
    }
    // The three hidden edges have six ends: three at the common corner and one at each of three
    // other corners, so exactly one key counts 3.
    int shared = 0;
    for (const auto& [p, n] : ends)
        if (n == 3) {
            ++shared;
            EXPECT_GT(p.first, 20);
            EXPECT_LT(p.first, d.width - 20);
            EXPECT_GT(p.second, 20);
            EXPECT_LT(p.second, d.height - 20);
        }
    EXPECT_EQ(shared, 1);
    // z is drawn upwards: the block, taller than wide, stands upright.
    EXPECT_GT(d.height, d.width);
}

TEST_F(GmDrawing, CylinderDrawsItsOutlineAndCurvedEdgesAsPolylines) {
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 3, &cyl), GM_ERR_OK);
    const std::string path = file("cylinder.svg");
    ASSERT_EQ(GM_PART_export_svg(1, &cyl, path.c_str()), GM_ERR_OK);

    Drawing d = readDrawing(path);
    // Two silhouette lines, the top circle and the front half of the bottom
    // circle are visible; the back half of the bottom circle is hidden.
    size_t curved = 0, straight = 0;
    // A path of two points is a straight line; more points mean a curve drawn as a polyline.
    for (const auto& l : d.visible) (l.size() > 2 ? curved : straight)++;
    EXPECT_EQ(straight, 2u);
    // A lower bound only, since a circle may be drawn in several pieces.
    EXPECT_GE(curved, 2u);
    ASSERT_FALSE(d.hidden.empty());
    for (const auto& l : d.hidden) EXPECT_GT(l.size(), 2u);
}

TEST_F(GmDrawing, RefusesExistingNamesLinksAndBadTags) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // The order of the steps matters: block.svg is first written successfully and only then is an
    // existing name, while other.svg must never come into being.
    const std::string path = file("block.svg"), link = file("link.svg"), other = file("other.svg");
    ASSERT_EQ(GM_PART_export_svg(1, &block, path.c_str()), GM_ERR_OK);
    EXPECT_EQ(GM_PART_export_svg(1, &block, path.c_str()), GM_ERR_bad_argument);
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(GM_PART_export_svg(1, &block, link.c_str()), GM_ERR_bad_argument);
    EXPECT_EQ(GM_PART_export_svg(0, &block, other.c_str()), GM_ERR_bad_argument);

    GM_tag_t face = 0;
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), GM_ERR_OK);
    // Copied out before the array is freed.
    face = faces[0];
    GM_MEMORY_free(faces);
    EXPECT_EQ(GM_PART_export_svg(1, &face, other.c_str()), GM_ERR_wrong_class);
    // The deletion works on a copy, so block still holds the old tag for the call that must refuse
    // it.
    GM_tag_t gone = block;
    ASSERT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
    EXPECT_EQ(GM_PART_export_svg(1, &block, other.c_str()), GM_ERR_bad_tag);
    // Covers the three refused calls that named this file: no parts, a face, and a deleted body.
    // None may leave a file behind.
    EXPECT_NE(access(other.c_str(), F_OK), 0);
}
