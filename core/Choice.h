#pragma once
// A choice of the user's: an enum class whose values are 0, 1, 2, ... in order, each with the word
// that names it on the command line. The numbers are also the stored values of the choice; a stored
// number outside the choices means the first one. A choice lists its words once, beside its enum:
//
//     enum class TabHandling { Keep, LineBreaks, Spaces };
//     template <> struct Choice<TabHandling> {
//         static constexpr std::array<ChoiceWord<TabHandling>, 3> words{
//             {{TabHandling::Keep, "keep"}, {TabHandling::LineBreaks, "breaks"}, {TabHandling::Spaces, "spaces"}}};
//     };
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folidex {

template <class E> struct ChoiceWord {
    E value;
    std::string_view word;
};

template <class E> struct Choice; // specialised for each choice, as above

template <class E> constexpr std::size_t choiceCount() {
    return Choice<E>::words.size();
}

// True when the words list the values 0, 1, 2, ... in order (each choice static_asserts it).
template <class E> constexpr bool choiceWordsInOrder() {
    for (std::size_t i = 0; i < choiceCount<E>(); ++i)
        if (static_cast<std::size_t>(Choice<E>::words[i].value) != i)
            return false;
    return true;
}

// The choice a stored number stands for: the first one for a number outside the choices.
template <class E> constexpr E choiceFromNumber(std::int64_t number) {
    return number >= 0 && static_cast<std::size_t>(number) < choiceCount<E>() ? static_cast<E>(number)
                                                                              : static_cast<E>(0);
}

template <class E> constexpr int choiceNumber(E value) {
    return static_cast<int>(value);
}

template <class E> constexpr std::string_view choiceWord(E value) {
    return Choice<E>::words[static_cast<std::size_t>(value)].word;
}

// The choice a word names, letter case aside; nullopt for an unknown word.
template <class E> constexpr std::optional<E> choiceFromWord(std::string_view word) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const ChoiceWord<E>& w : Choice<E>::words) {
        if (w.word.size() != word.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i)
            same = lower(word[i]) == w.word[i];
        if (same)
            return w.value;
    }
    return std::nullopt;
}

} // namespace folidex
