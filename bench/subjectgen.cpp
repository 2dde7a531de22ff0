// Writes a subject file of made-up entries for the page benchmark, as the capture dialog
// files them: URL, comma, text, three blanks and the date and time in brackets, CR LF,
// Windows-1252. URLs are 40 to 120 characters, texts 20 to 80 with some accented letters
// and now and then a comma. The same count and seed give the same file.
//
//   subjectgen <entries> <file> [seed]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const char UrlCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789-_/";
// Windows-1252: a few accented letters and the euro sign among plain words.
const char *const Words[] = { "news", "the", "page", "links", "about", "weather", "Qt", "recipes",
    "travel", "guide", "caf\xe9", "M\xfcnchen",
    "Stra\xdf"
    "e",
    "se\xf1or",
    "\x80"
    "10",
    "na\xefve", "r\xe9sum\xe9", "and", "for", "home", "index", "review", "archive", "2026" };
const char *const Schemes[] = { "http://", "https://" };
const char *const Hosts[] = { "www.example.org", "news.example.com", "docs.example.net",
    "a.example.de", "blog.example.fr" };

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: subjectgen <entries> <file> [seed]\n");
        return 2;
    }
    const long entries = std::strtol(argv[1], nullptr, 10);
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::mt19937 random(argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 1995u);
    std::uniform_int_distribution<int> urlLength(40, 120);
    std::uniform_int_distribution<int> textLength(20, 80);
    std::uniform_int_distribution<int> urlCharacter(0, int(sizeof UrlCharacters) - 2);
    std::uniform_int_distribution<int> word(0, int(sizeof Words / sizeof *Words) - 1);
    std::uniform_int_distribution<int> scheme(0, 1);
    std::uniform_int_distribution<int> host(0, int(sizeof Hosts / sizeof *Hosts) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> day(1, 28), month(1, 12), hour(0, 23), minute(0, 59);

    std::string line;
    for (long i = 0; i < entries; ++i) {
        line.clear();
        line += Schemes[scheme(random)];
        line += Hosts[host(random)];
        line += '/';
        const size_t url = size_t(urlLength(random));
        while (line.size() < url)
            line += UrlCharacters[urlCharacter(random)];
        line.resize(url);
        line += ',';

        const size_t start = line.size();
        const size_t text = size_t(textLength(random));
        while (line.size() - start < text) {
            if (line.size() > start)
                line += percent(random) < 5 ? ", " : " ";
            line += Words[word(random)];
        }
        line.resize(start + text);
        while (line.back() == ' ') // the capture dialog trims the text
            line.pop_back();

        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "   [%02d/%02d/2026 %02d:%02d:%02d]\r\n", month(random),
            day(random), hour(random), minute(random), minute(random));
        line += stamp;
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
            std::perror(argv[2]);
            return 1;
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
