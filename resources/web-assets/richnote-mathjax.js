// MathJax 2.7 configuration of the rich note page, loaded before MathJax.js itself.
// Only the note's formula spans (class "math-tex") are typeset: the page's body is marked to be
// skipped, so TeX-like text elsewhere in a note stays as written. When the first typesetting has
// ended, the page asks for a ".../MathJax/End" address: the view that renders it into a picture
// takes that as the signal and refuses the load, so the page itself never leaves.
window.MathJax = {
    messageStyle: "none",
    showMathMenu: false,
    showProcessingMessages: false,
    tex2jax: {
        inlineMath: [["\\(", "\\)"]],
        displayMath: [["\\[", "\\]"]],
        processEscapes: true,
        ignoreClass: "richnote-plain",
        processClass: "math-tex"
    },
    AuthorInit: function () {
        MathJax.Hub.Register.StartupHook("End", function () {
            MathJax.Hub.Queue(function () {
                window.location.href = "MathJax/End";
            });
        });
    }
};
