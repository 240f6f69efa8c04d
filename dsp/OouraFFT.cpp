/*
 * Computes the FFT of n real floats by treating them as n/2 complex doubles, transforming those
 * and splitting the result into the real spectrum. init() builds the tables and has to run first;
 * with size 0 both directions return without writing. Forward goes from a permuted copy through
 * the radix-4 passes to the split, while inverse undoes the split first and scales at the end.
 * Both use the object's scratch buffers, so calls on one instance must not overlap.
 */
#include "dsp/OouraFFT.h"

#include <cassert>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
 #include <immintrin.h>
#endif

// The routines below follow Takuya Ooura's general-purpose FFT package (fft4g, rdft and
// its helpers) step for step; only the wrapper at the end of the file is our own.
namespace
{

// Puts the n/2 complex values of a into bit-reversed order by swapping pairs in place; n counts
// doubles and must be a power of two. ip receives a table of at most sqrt(n)/2 offsets, rewritten
// on each call. With n = 16, complex value 1 trades places with 4 and 3 with 6.
void bitrv2 (int n, int* ip, double* a) noexcept
{
    ip[0] = 0;
    int l = n;
    int m = 1;
    // Each round doubles the table and halves l, so m * l stays n. For n = 16 it ends with m = 2,
    // l = 8 and the offsets 0 and 8.
    while ((m << 3) < l)
    {
        l >>= 1;
        for (int j = 0; j < m; j++)
            ip[m + j] = ip[j] + l;
        m <<= 1;
    }
    const int m2 = 2 * m;
    auto swap = [a] (int j1, int k1)
    {
        // both parts at once: one 16-byte move each way
        double x[2], y[2];
        std::memcpy (x, a + j1, sizeof (x));
        std::memcpy (y, a + k1, sizeof (y));
        std::memcpy (a + j1, y, sizeof (y));
        std::memcpy (a + k1, x, sizeof (x));
    };
    // The loop ends with 8m equal to l for n = 8, 32 or 128, where a pair (j, k) needs four swaps,
    // and with 4m equal to l for n = 16, 64 or 256, where two are enough.
    if ((m << 3) == l)
    {
        for (int k = 0; k < m; k++)
        {
            for (int j = 0; j < k; j++)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swap (j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swap (j1, k1);
                j1 += m2;
                k1 -= m2;
                swap (j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swap (j1, k1);
            }
            const int j1 = 2 * k + m2 + ip[k];
            swap (j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; k++)
        {
            // j stays below k so that a pair is swapped once; meeting it again would undo the
            // exchange.
            for (int j = 0; j < k; j++)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swap (j1, k1);
                j1 += m2;
                k1 += m2;
                swap (j1, k1);
            }
        }
    }
}

// Fills w with nw / 2 cosine and sine pairs for angles from 0 to just below 90 degrees. It also
// sets ip[1] back to 1, so makect has to run after it. For nw of 2 or less w isn't written;
// transforms that small read no twiddles.
void makewt (int nw, int* ip, double* w) noexcept
{
    ip[0] = nw;
    ip[1] = 1;
    if (nw > 2)
    {
        const int nwh = nw >> 1;
        const double delta = std::atan (1.0) / nwh;
        w[0] = 1;
        w[1] = 0;
        w[nwh] = std::cos (delta * nwh);
        w[nwh + 1] = w[nwh];
        if (nwh > 2)
        {
            for (int j = 2; j < nwh; j += 2)
            {
                const double x = std::cos (delta * j);
                const double y = std::sin (delta * j);
                w[j] = x;
                w[j + 1] = y;
                // The pair at nw - j belongs to 90 degrees minus the angle at j, so sine and
                // cosine change places and one evaluation serves two entries.
                w[nw - j] = y;
                w[nw - j + 1] = x;
            }
            // The passes need their angles in bit-reversed order. For nw = 8 the pairs end up at
            // 0, 45, 22.5 and 67.5 degrees, which also puts cos 45 into w[2], where the passes
            // look for it.
            bitrv2 (nw, ip + 2, w);
        }
    }
}

// Fills c for the real split: c[j] is half the cosine and c[nc - j] half the sine of j * 90 / nc
// degrees, so the split reads one factor from each end. c lies directly behind the nw values of w;
// with nw and nc both n / 4 they fill its n / 2 doubles.
void makect (int nc, int* ip, double* c) noexcept
{
    ip[1] = nc;
    if (nc > 1)
    {
        const int nch = nc >> 1;
        const double delta = std::atan (1.0) / nch;
        c[0] = std::cos (delta * nch);
        c[nch] = 0.5 * c[0];
        for (int j = 1; j < nch; j++)
        {
            c[j] = 0.5 * std::cos (delta * j);
            c[nc - j] = 0.5 * std::sin (delta * j);
        }
    }
}

// First radix-4 pass, on groups of four neighbouring complex values. Each group forms the sums x0,
// x2 and differences x1, x3 and writes x0 + x2, w1 (x1 + i x3), w2 (x0 - x2) and w3 (x1 - i x3),
// in that order. Two groups are handled per step, so n must be a multiple of 16.
void cft1st (int n, double* a, const double* w) noexcept
{
    double x0r = a[0] + a[2];
    double x0i = a[1] + a[3];
    double x1r = a[0] - a[2];
    double x1i = a[1] - a[3];
    double x2r = a[4] + a[6];
    double x2i = a[5] + a[7];
    double x3r = a[4] - a[6];
    double x3i = a[5] - a[7];
    a[0] = x0r + x2r;
    a[1] = x0i + x2i;
    a[4] = x0r - x2r;
    a[5] = x0i - x2i;
    a[2] = x1r - x3i;
    a[3] = x1i + x3r;
    a[6] = x1r + x3i;
    a[7] = x1i - x3r;
    // The second group turns by 45, 90 and 135 degrees, which needs no full complex products: 90
    // degrees swaps the parts with one sign change, and the others scale a sum and a difference by
    // w[2], about 0.7071.
    double wk1r = w[2];
    x0r = a[8] + a[10];
    x0i = a[9] + a[11];
    x1r = a[8] - a[10];
    x1i = a[9] - a[11];
    x2r = a[12] + a[14];
    x2i = a[13] + a[15];
    x3r = a[12] - a[14];
    x3i = a[13] - a[15];
    a[8] = x0r + x2r;
    a[9] = x0i + x2i;
    a[12] = x2i - x0i;
    a[13] = x0r - x2r;
    x0r = x1r - x3i;
    x0i = x1i + x3r;
    a[10] = wk1r * (x0r - x0i);
    a[11] = wk1r * (x0r + x0i);
    x0r = x3i + x1r;
    x0i = x3r - x1i;
    a[14] = wk1r * (x0i - x0r);
    a[15] = wk1r * (x0i + x0r);
    int k1 = 0;
    for (int j = 16; j < n; j += 16)
    {
        // At j = 16, k1 is 2 and k2 is 4: w[2..3] is the doubled angle, 45 degrees, and w[4..5]
        // and w[6..7] are the single angles of the two groups, 22.5 and 67.5.
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];
        wk1r = w[k2];
        double wk1i = w[k2 + 1];
        // The tripled angle needs no table: cos 3t = cos t - 2 sin 2t sin t and sin 3t = 2 sin 2t
        // cos t - sin t. For 22.5 degrees the cosine is 0.9239 - 2 * 0.7071 * 0.3827 = 0.3827.
        double wk3r = wk1r - 2 * wk2i * wk1i;
        double wk3i = 2 * wk2i * wk1r - wk1i;
        x0r = a[j] + a[j + 2];
        x0i = a[j + 1] + a[j + 3];
        x1r = a[j] - a[j + 2];
        x1i = a[j + 1] - a[j + 3];
        x2r = a[j + 4] + a[j + 6];
        x2i = a[j + 5] + a[j + 7];
        x3r = a[j + 4] - a[j + 6];
        x3i = a[j + 5] - a[j + 7];
        a[j] = x0r + x2r;
        a[j + 1] = x0i + x2i;
        x0r -= x2r;
        x0i -= x2i;
        a[j + 4] = wk2r * x0r - wk2i * x0i;
        a[j + 5] = wk2r * x0i + wk2i * x0r;
        x0r = x1r - x3i;
        x0i = x1i + x3r;
        a[j + 2] = wk1r * x0r - wk1i * x0i;
        a[j + 3] = wk1r * x0i + wk1i * x0r;
        x0r = x1r + x3i;
        x0i = x1i - x3r;
        a[j + 6] = wk3r * x0r - wk3i * x0i;
        a[j + 7] = wk3r * x0i + wk3i * x0r;
        wk1r = w[k2 + 2];
        wk1i = w[k2 + 3];
        // This group's doubled angle is the first one's plus 90 degrees (135 after 45), so its
        // pair is (-wk2i, wk2r) and wk2r serves as the sine.
        wk3r = wk1r - 2 * wk2r * wk1i;
        wk3i = 2 * wk2r * wk1r - wk1i;
        x0r = a[j + 8] + a[j + 10];
        x0i = a[j + 9] + a[j + 11];
        x1r = a[j + 8] - a[j + 10];
        x1i = a[j + 9] - a[j + 11];
        x2r = a[j + 12] + a[j + 14];
        x2i = a[j + 13] + a[j + 15];
        x3r = a[j + 12] - a[j + 14];
        x3i = a[j + 13] - a[j + 15];
        a[j + 8] = x0r + x2r;
        a[j + 9] = x0i + x2i;
        x0r -= x2r;
        x0i -= x2i;
        a[j + 12] = -wk2i * x0r - wk2r * x0i;
        a[j + 13] = -wk2i * x0i + wk2r * x0r;
        x0r = x1r - x3i;
        x0i = x1i + x3r;
        a[j + 10] = wk1r * x0r - wk1i * x0i;
        a[j + 11] = wk1r * x0i + wk1i * x0r;
        x0r = x1r + x3i;
        x0i = x1i - x3r;
        a[j + 14] = wk3r * x0r - wk3i * x0i;
        a[j + 15] = wk3r * x0i + wk3i * x0r;
    }
}

// A later radix-4 pass: the legs of a butterfly lie l doubles apart and a block has m = 4l
// doubles. One set of twiddles holds for a whole block, so it is loaded outside the inner loop.
// The first two blocks are done unconditionally, which needs n >= 8l; the callers loop while 4l <
// n, and n is a power of two.
void cftmdl (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;
    for (int j = 0; j < l; j += 2)
    {
        const int j1 = j + l;
        const int j2 = j1 + l;
        const int j3 = j2 + l;
        const double x0r = a[j] + a[j1];
        const double x0i = a[j + 1] + a[j1 + 1];
        const double x1r = a[j] - a[j1];
        const double x1i = a[j + 1] - a[j1 + 1];
        const double x2r = a[j2] + a[j3];
        const double x2i = a[j2 + 1] + a[j3 + 1];
        const double x3r = a[j2] - a[j3];
        const double x3i = a[j2 + 1] - a[j3 + 1];
        a[j] = x0r + x2r;
        a[j + 1] = x0i + x2i;
        a[j2] = x0r - x2r;
        a[j2 + 1] = x0i - x2i;
        a[j1] = x1r - x3i;
        a[j1 + 1] = x1i + x3r;
        a[j3] = x1r + x3i;
        a[j3 + 1] = x1i - x3r;
    }
    double wk1r = w[2];
    for (int j = m; j < l + m; j += 2)
    {
        const int j1 = j + l;
        const int j2 = j1 + l;
        const int j3 = j2 + l;
        double x0r = a[j] + a[j1];
        double x0i = a[j + 1] + a[j1 + 1];
        const double x1r = a[j] - a[j1];
        const double x1i = a[j + 1] - a[j1 + 1];
        const double x2r = a[j2] + a[j3];
        const double x2i = a[j2 + 1] + a[j3 + 1];
        const double x3r = a[j2] - a[j3];
        const double x3i = a[j2 + 1] - a[j3 + 1];
        a[j] = x0r + x2r;
        a[j + 1] = x0i + x2i;
        a[j2] = x2i - x0i;
        a[j2 + 1] = x0r - x2r;
        x0r = x1r - x3i;
        x0i = x1i + x3r;
        a[j1] = wk1r * (x0r - x0i);
        a[j1 + 1] = wk1r * (x0r + x0i);
        x0r = x3i + x1r;
        x0i = x3r - x1i;
        a[j3] = wk1r * (x0i - x0r);
        a[j3 + 1] = wk1r * (x0i + x0r);
    }
    // The remaining blocks go in pairs and take their twiddles in the order cft1st does, so one
    // table serves each pass length.
    int k1 = 0;
    const int m2 = 2 * m;
    for (int k = m2; k < n; k += m2)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];
        wk1r = w[k2];
        double wk1i = w[k2 + 1];
        double wk3r = wk1r - 2 * wk2i * wk1i;
        double wk3i = 2 * wk2i * wk1r - wk1i;
        for (int j = k; j < l + k; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            double x0r = a[j] + a[j1];
            double x0i = a[j + 1] + a[j1 + 1];
            const double x1r = a[j] - a[j1];
            const double x1i = a[j + 1] - a[j1 + 1];
            const double x2r = a[j2] + a[j3];
            const double x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3];
            const double x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i + x2i;
            x0r -= x2r;
            x0i -= x2i;
            a[j2] = wk2r * x0r - wk2i * x0i;
            a[j2 + 1] = wk2r * x0i + wk2i * x0r;
            x0r = x1r - x3i;
            x0i = x1i + x3r;
            a[j1] = wk1r * x0r - wk1i * x0i;
            a[j1 + 1] = wk1r * x0i + wk1i * x0r;
            x0r = x1r + x3i;
            x0i = x1i - x3r;
            a[j3] = wk3r * x0r - wk3i * x0i;
            a[j3 + 1] = wk3r * x0i + wk3i * x0r;
        }
        wk1r = w[k2 + 2];
        wk1i = w[k2 + 3];
        wk3r = wk1r - 2 * wk2r * wk1i;
        wk3i = 2 * wk2r * wk1r - wk1i;
        for (int j = k + m; j < l + (k + m); j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            double x0r = a[j] + a[j1];
            double x0i = a[j + 1] + a[j1 + 1];
            const double x1r = a[j] - a[j1];
            const double x1i = a[j + 1] - a[j1 + 1];
            const double x2r = a[j2] + a[j3];
            const double x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3];
            const double x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i + x2i;
            x0r -= x2r;
            x0i -= x2i;
            a[j2] = -wk2i * x0r - wk2r * x0i;
            a[j2 + 1] = -wk2i * x0i + wk2r * x0r;
            x0r = x1r - x3i;
            x0i = x1i + x3r;
            a[j1] = wk1r * x0r - wk1i * x0i;
            a[j1 + 1] = wk1r * x0i + wk1i * x0r;
            x0r = x1r + x3i;
            x0i = x1i - x3r;
            a[j3] = wk3r * x0r - wk3i * x0i;
            a[j3 + 1] = wk3r * x0i + wk3i * x0r;
        }
    }
}

// Complex transform of n doubles that are already bit-reversed. Its exponent is positive, so the
// imaginary parts must be negated afterwards for the usual forward convention. n = 128 runs
// cft1st, cftmdl with l = 8 and a closing radix-4 pass at l = 32; n = 64 has a factor of 2 left
// over and closes with radix 2 at l = 32. The closing pass is one block and needs no twiddles.
void cftfsub (int n, double* a, const double* w) noexcept
{
    int l = 2;
    if (n > 8)
    {
        cft1st (n, a, w);
        l = 8;
        while ((l << 2) < n)
        {
            cftmdl (n, l, a, w);
            l <<= 2;
        }
    }
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const double x0r = a[j] + a[j1];
            const double x0i = a[j + 1] + a[j1 + 1];
            const double x1r = a[j] - a[j1];
            const double x1i = a[j + 1] - a[j1 + 1];
            const double x2r = a[j2] + a[j3];
            const double x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3];
            const double x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i + x2i;
            a[j2] = x0r - x2r;
            a[j2 + 1] = x0i - x2i;
            a[j1] = x1r - x3i;
            a[j1 + 1] = x1i + x3r;
            a[j3] = x1r + x3i;
            a[j3 + 1] = x1i - x3r;
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const double x0r = a[j] - a[j1];
            const double x0i = a[j + 1] - a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] += a[j1 + 1];
            a[j1] = x0r;
            a[j1 + 1] = x0i;
        }
    }
}

// Same passes as cftfsub, but the signs in the closing pass conjugate the result. rftbsub has
// conjugated the values going in, and conjugating on both sides of a transform reverses its
// exponent, so no second set of twiddles is needed.
void cftbsub (int n, double* a, const double* w) noexcept
{
    int l = 2;
    if (n > 8)
    {
        cft1st (n, a, w);
        l = 8;
        while ((l << 2) < n)
        {
            cftmdl (n, l, a, w);
            l <<= 2;
        }
    }
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const double x0r = a[j] + a[j1];
            const double x0i = -a[j + 1] - a[j1 + 1];
            const double x1r = a[j] - a[j1];
            const double x1i = -a[j + 1] + a[j1 + 1];
            const double x2r = a[j2] + a[j3];
            const double x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3];
            const double x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i - x2i;
            a[j2] = x0r - x2r;
            a[j2 + 1] = x0i + x2i;
            a[j1] = x1r - x3i;
            a[j1 + 1] = x1i - x3r;
            a[j3] = x1r + x3i;
            a[j3 + 1] = x1i + x3r;
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const double x0r = a[j] - a[j1];
            const double x0i = -a[j + 1] + a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] = -a[j + 1] - a[j1 + 1];
            a[j1] = x0r;
            a[j1 + 1] = x0i;
        }
    }
}

// Turns the spectrum of the packed complex values into that of the real samples. A bin and its
// mirror both mix even and odd samples: y is (wkr, wki) times a[j] - conj(a[k]), and a[j] - y and
// a[k] + conj(y) are the separated bins. Slot 0 is left to the caller; slot m is its own mirror
// and already right. For n = 16 the pairs are 2 with 14, 4 with 12 and 6 with 10.
void rftfsub (int n, double* a, int nc, const double* c) noexcept
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi;
        const double yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

// Undoes rftfsub with the conjugate twiddle and conjugates the values for cftbsub. The loop
// doesn't visit slots 0 and m, so their imaginary parts are negated before and after it.
void rftbsub (int n, double* a, int nc, const double* c) noexcept
{
    a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        a[j] -= yr;
        a[j + 1] = yi - a[j + 1];
        a[k] += yr;
        a[k + 1] = yi - a[k + 1];
    }
    a[m + 1] = -a[m + 1];
}

#if defined(__x86_64__) || defined(_M_X64)
// AVX2/FMA forms of the radix-4 passes: two neighbouring complex values per register, which
// share their twiddle factors in these loops. Same butterflies, same order; only the rounding
// of the twiddle products may differ in the last bit.
#define KESTREL_AVX2 __attribute__ ((target ("avx2,fma")))

KESTREL_AVX2 inline __m256d swapParts (__m256d x) noexcept { return _mm256_permute_pd (x, 0b0101); }

KESTREL_AVX2 inline __m256d conjugate (__m256d x) noexcept
{
    return _mm256_xor_pd (x, _mm256_set_pd (-0.0, 0.0, -0.0, 0.0));
}

// x times the complex constant (wr, wi)
KESTREL_AVX2 inline __m256d twiddle (__m256d x, __m256d wr, __m256d wi) noexcept
{
    // fmaddsub subtracts in even places and adds in odd ones, giving xr * wr - xi * wi and xi * wr
    // + xr * wi.
    return _mm256_fmaddsub_pd (x, wr, _mm256_mul_pd (swapParts (x), wi));
}

struct Twiddles
{
    __m256d w1r, w1i, w2r, w2i, w3r, w3i;
};

KESTREL_AVX2 inline Twiddles makeTwiddles (double w1r, double w1i, double w2r, double w2i, double w3r, double w3i) noexcept
{
    return { _mm256_set1_pd (w1r), _mm256_set1_pd (w1i), _mm256_set1_pd (w2r),
             _mm256_set1_pd (w2i), _mm256_set1_pd (w3r), _mm256_set1_pd (w3i) };
}

// One radix-4 butterfly on the complex pairs at j, j+l, j+2l, j+3l (doubles).
template <bool rotate>
KESTREL_AVX2 inline void butterfly4 (double* a, int j, int l, const Twiddles& w) noexcept
{
    // The four legs are read before the first store. A load spans two complex values, so l must be
    // at least 4 or the legs would overlap. With rotate false, w isn't read.
    const __m256d p0 = _mm256_loadu_pd (a + j), p1 = _mm256_loadu_pd (a + j + l);
    const __m256d p2 = _mm256_loadu_pd (a + j + 2 * l), p3 = _mm256_loadu_pd (a + j + 3 * l);
    const __m256d x0 = _mm256_add_pd (p0, p1), x1 = _mm256_sub_pd (p0, p1);
    const __m256d x2 = _mm256_add_pd (p2, p3), x3 = _mm256_sub_pd (p2, p3);
    const __m256d s3 = swapParts (x3);
    // On the swapped x3, addsub yields (x1r - x3i, x1i + x3r): a multiplication by i without a
    // product. Negating s3 gives the other sign.
    const __m256d plusI = _mm256_addsub_pd (x1, s3);                                   // x1 + i·x3
    const __m256d minusI = _mm256_addsub_pd (x1, _mm256_sub_pd (_mm256_setzero_pd(), s3)); // x1 − i·x3
    _mm256_storeu_pd (a + j, _mm256_add_pd (x0, x2));
    if constexpr (rotate)
    {
        _mm256_storeu_pd (a + j + 2 * l, twiddle (_mm256_sub_pd (x0, x2), w.w2r, w.w2i));
        _mm256_storeu_pd (a + j + l, twiddle (plusI, w.w1r, w.w1i));
        _mm256_storeu_pd (a + j + 3 * l, twiddle (minusI, w.w3r, w.w3i));
    }
    else
    {
        _mm256_storeu_pd (a + j + 2 * l, _mm256_sub_pd (x0, x2));
        _mm256_storeu_pd (a + j + l, plusI);
        _mm256_storeu_pd (a + j + 3 * l, minusI);
    }
}

// The same butterfly one complex value per register, for the first pass (stride 2 doubles).
KESTREL_AVX2 inline __m128d swapParts (__m128d x) noexcept { return _mm_permute_pd (x, 0b01); }

KESTREL_AVX2 inline __m128d twiddle (__m128d x, double wr, double wi) noexcept
{
    return _mm_fmaddsub_pd (x, _mm_set1_pd (wr), _mm_mul_pd (swapParts (x), _mm_set1_pd (wi)));
}

struct Twiddle1
{
    double w1r, w1i, w2r, w2i, w3r, w3i;
};

KESTREL_AVX2 inline __m256d loadPair (const double* lo, const double* hi) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (lo)), _mm_loadu_pd (hi), 1);
}

KESTREL_AVX2 inline void storePair (double* lo, double* hi, __m256d x) noexcept
{
    _mm_storeu_pd (lo, _mm256_castpd256_pd128 (x));
    _mm_storeu_pd (hi, _mm256_extractf128_pd (x, 1));
}

KESTREL_AVX2 inline __m256d twin (double lo, double hi) noexcept { return _mm256_set_pd (hi, hi, lo, lo); }

// The two butterflies of one block of 16 doubles side by side: lane 0 the one at j, lane 1
// the one at j + 8, each with its own twiddles.
KESTREL_AVX2 inline void butterfly4Twin (double* a, int j, const Twiddle1& lo, const Twiddle1& hi) noexcept
{
    // The legs are just 2 doubles apart in this pass, so a full-width load would catch two of
    // them. Pairing the groups at j and j + 8 lets both lanes run the same butterfly.
    const __m256d p0 = loadPair (a + j, a + j + 8), p1 = loadPair (a + j + 2, a + j + 10);
    const __m256d p2 = loadPair (a + j + 4, a + j + 12), p3 = loadPair (a + j + 6, a + j + 14);
    const __m256d x0 = _mm256_add_pd (p0, p1), x1 = _mm256_sub_pd (p0, p1);
    const __m256d x2 = _mm256_add_pd (p2, p3), x3 = _mm256_sub_pd (p2, p3);
    const __m256d s3 = swapParts (x3);
    const __m256d plusI = _mm256_addsub_pd (x1, s3);
    const __m256d minusI = _mm256_addsub_pd (x1, _mm256_sub_pd (_mm256_setzero_pd(), s3));
    storePair (a + j, a + j + 8, _mm256_add_pd (x0, x2));
    storePair (a + j + 4, a + j + 12, twiddle (_mm256_sub_pd (x0, x2), twin (lo.w2r, hi.w2r), twin (lo.w2i, hi.w2i)));
    storePair (a + j + 2, a + j + 10, twiddle (plusI, twin (lo.w1r, hi.w1r), twin (lo.w1i, hi.w1i)));
    storePair (a + j + 6, a + j + 14, twiddle (minusI, twin (lo.w3r, hi.w3r), twin (lo.w3i, hi.w3i)));
}

KESTREL_AVX2 void cft1stAvx2 (int n, double* a, const double* w) noexcept
{
    const double wk1r = w[2];
    // The first set turns by 0, the second by 45, 90 and 135 degrees: (r, r), (0, 1) and (-r, r)
    // with r = w[2].
    butterfly4Twin (a, 0, { 1.0, 0.0, 1.0, 0.0, 1.0, 0.0 }, { wk1r, wk1r, 0.0, 1.0, -wk1r, wk1r });
    int k1 = 0;
    for (int j = 16; j < n; j += 16)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];
        const double w1r = w[k2], w1i = w[k2 + 1];
        const double v1r = w[k2 + 2], v1i = w[k2 + 3];
        butterfly4Twin (a, j, { w1r, w1i, wk2r, wk2i, w1r - 2 * wk2i * w1i, 2 * wk2i * w1r - w1i },
                        { v1r, v1i, -wk2i, wk2r, v1r - 2 * wk2r * v1i, 2 * wk2r * v1r - v1i });
    }
}

// The real-split passes, one complex value per register: for a pair j, k = n - j,
// x = a[j] - conj (a[k]) and y = x times the split twiddle.
template <bool backward>
KESTREL_AVX2 void rftsubAvx2 (int n, double* a, int nc, const double* c) noexcept
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    const __m128d conjugateMask = _mm_set_pd (-0.0, 0.0);
    if constexpr (backward)
        a[1] = -a[1];
    int kk = 0;
    int j = 2;
    // two pairs per step: (j, k) and (j + 2, k - 2)
    const __m256d conjugateMask2 = _mm256_set_pd (-0.0, 0.0, -0.0, 0.0);
    // The condition keeps j + 2 at most m - 2 and k - 2 at least m + 2, so the two loaded ranges
    // never meet. With n = 16 one step takes 2, 14 and 4, 12.
    for (; j + 2 < m; j += 4)
    {
        const int k = n - j;
        const double wkr0 = 0.5 - c[nc - kk - ks], wki0 = c[kk + ks];
        const double wkr1 = 0.5 - c[nc - kk - 2 * ks], wki1 = c[kk + 2 * ks];
        kk += 2 * ks;
        const __m256d wr = _mm256_set_pd (wkr1, wkr1, wkr0, wkr0);
        const __m256d wi = backward ? _mm256_set_pd (-wki1, -wki1, -wki0, -wki0) : _mm256_set_pd (wki1, wki1, wki0, wki0);
        const __m256d aj = _mm256_loadu_pd (a + j);
        // k falls as j rises, so this register holds the partners in reverse order; swapping its
        // lanes lines them up, and the store swaps them back.
        const __m256d kDown = _mm256_loadu_pd (a + k - 2);                 // (k - 2, k)
        const __m256d ak = _mm256_permute2f128_pd (kDown, kDown, 1);       // (k, k - 2)
        const __m256d x = _mm256_sub_pd (aj, _mm256_xor_pd (ak, conjugateMask2));
        const __m256d y = twiddle (x, wr, wi);
        __m256d newJ, newK;
        if constexpr (backward)
        {
            newJ = _mm256_xor_pd (_mm256_sub_pd (aj, y), conjugateMask2);
            newK = _mm256_xor_pd (_mm256_add_pd (ak, _mm256_xor_pd (y, conjugateMask2)), conjugateMask2);
        }
        else
        {
            newJ = _mm256_sub_pd (aj, y);
            newK = _mm256_add_pd (ak, _mm256_xor_pd (y, conjugateMask2));
        }
        _mm256_storeu_pd (a + j, newJ);
        _mm256_storeu_pd (a + k - 2, _mm256_permute2f128_pd (newK, newK, 1));
    }
    // A power of two from 8 up has n / 4 - 1 pairs, an odd number, so one is left here.
    for (; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const __m128d aj = _mm_loadu_pd (a + j), ak = _mm_loadu_pd (a + k);
        const __m128d x = _mm_sub_pd (aj, _mm_xor_pd (ak, conjugateMask));
        if constexpr (backward)
        {
            const __m128d y = twiddle (x, wkr, -wki);
            _mm_storeu_pd (a + j, _mm_xor_pd (_mm_sub_pd (aj, y), conjugateMask));
            _mm_storeu_pd (a + k, _mm_xor_pd (_mm_add_pd (ak, _mm_xor_pd (y, conjugateMask)), conjugateMask));
        }
        else
        {
            const __m128d y = twiddle (x, wkr, wki);
            _mm_storeu_pd (a + j, _mm_sub_pd (aj, y));
            _mm_storeu_pd (a + k, _mm_add_pd (ak, _mm_xor_pd (y, conjugateMask)));
        }
    }
    if constexpr (backward)
        a[m + 1] = -a[m + 1];
}

// cftmdl with two butterflies per step: l is a power of two from 8 up here, so steps of 4 doubles
// fill a block exactly. The 45-degree shortcuts become ordinary twiddles.
KESTREL_AVX2 void cftmdlAvx2 (int n, int l, double* a, const double* w) noexcept
{
    const int m = l << 2;
    const Twiddles none {};
    for (int j = 0; j < l; j += 4)
        butterfly4<false> (a, j, l, none);

    const double wk1r = w[2];
    const auto eighth = makeTwiddles (wk1r, wk1r, 0.0, 1.0, -wk1r, wk1r);
    for (int j = m; j < l + m; j += 4)
        butterfly4<true> (a, j, l, eighth);

    int k1 = 0;
    const int m2 = 2 * m;
    for (int k = m2; k < n; k += m2)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];
        double w1r = w[k2];
        double w1i = w[k2 + 1];
        const auto first = makeTwiddles (w1r, w1i, wk2r, wk2i, w1r - 2 * wk2i * w1i, 2 * wk2i * w1r - w1i);
        for (int j = k; j < l + k; j += 4)
            butterfly4<true> (a, j, l, first);

        w1r = w[k2 + 2];
        w1i = w[k2 + 3];
        const auto second = makeTwiddles (w1r, w1i, -wk2i, wk2r, w1r - 2 * wk2r * w1i, 2 * wk2r * w1r - w1i);
        for (int j = k + m; j < l + (k + m); j += 4)
            butterfly4<true> (a, j, l, second);
    }
}

// The closing pass of cftfsub (forward) or cftbsub (backward, conjugated).
template <bool backward>
KESTREL_AVX2 void lastPassAvx2 (int n, int l, double* a) noexcept
{
    if ((l << 2) == n)
    {
        const Twiddles none {};
        for (int j = 0; j < l; j += 4)
        {
            butterfly4<false> (a, j, l, none);
            if constexpr (backward)
                for (int q = 0; q < 4; ++q)
                    _mm256_storeu_pd (a + j + q * l, conjugate (_mm256_loadu_pd (a + j + q * l)));
        }
    }
    else
    {
        for (int j = 0; j < l; j += 4)
        {
            const __m256d p0 = _mm256_loadu_pd (a + j), p1 = _mm256_loadu_pd (a + j + l);
            __m256d sum = _mm256_add_pd (p0, p1), difference = _mm256_sub_pd (p0, p1);
            if constexpr (backward)
            {
                sum = conjugate (sum);
                difference = conjugate (difference);
            }
            _mm256_storeu_pd (a + j, sum);
            _mm256_storeu_pd (a + j + l, difference);
        }
    }
}

// The direction matters in the closing pass alone; the earlier passes are the same both ways.
template <bool backward>
KESTREL_AVX2 void cftsubAvx2 (int n, double* a, const double* w) noexcept
{
    int l = 2;
    if (n > 8)
    {
        cft1stAvx2 (n, a, w);
        l = 8;
        while ((l << 2) < n)
        {
            cftmdlAvx2 (n, l, a, w);
            l <<= 2;
        }
    }
    // l is still 2 for n of 8 or less. A register would then span two legs, so the scalar routines
    // take these sizes.
    if (l >= 4)
        lastPassAvx2<backward> (n, l, a);
    else if (backward)
        cftbsub (n, a, w);
    else
        cftfsub (n, a, w);
}

// Decided once during static initialisation; until then the flag reads false and selects the
// scalar code. __builtin_cpu_init() fills in the data both queries read, so it comes first. Both
// features are required because functions marked KESTREL_AVX2 may use instructions of either.
const bool useAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}();

void cftfsubFast (int n, double* a, const double* w) noexcept
{
    if (useAvx2)
        cftsubAvx2<false> (n, a, w);
    else
        cftfsub (n, a, w);
}

void cftbsubFast (int n, double* a, const double* w) noexcept
{
    if (useAvx2)
        cftsubAvx2<true> (n, a, w);
    else
        cftbsub (n, a, w);
}
void rftfsubFast (int n, double* a, int nc, const double* c) noexcept
{
    if (useAvx2)
        rftsubAvx2<false> (n, a, nc, c);
    else
        rftfsub (n, a, nc, c);
}

void rftbsubFast (int n, double* a, int nc, const double* c) noexcept
{
    if (useAvx2)
        rftsubAvx2<true> (n, a, nc, c);
    else
        rftbsub (n, a, nc, c);
}
KESTREL_AVX2 void packForwardAvx2 (const double* a, float* re, float* im, size_t half) noexcept
{
    size_t k = 0;
    const __m128 negate = _mm_set1_ps (-0.0f);
    for (; k + 4 <= half; k += 4)
    {
        // f0 holds re0, im0, re1, im1 and f1 the next two bins. The shuffles gather places 0 and 2
        // as real and 1 and 3 as imaginary parts, and the XOR flips the sign of the latter.
        const __m128 f0 = _mm256_cvtpd_ps (_mm256_loadu_pd (a + 2 * k));
        const __m128 f1 = _mm256_cvtpd_ps (_mm256_loadu_pd (a + 2 * k + 4));
        _mm_storeu_ps (re + k, _mm_shuffle_ps (f0, f1, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (im + k, _mm_xor_ps (_mm_shuffle_ps (f0, f1, _MM_SHUFFLE (3, 1, 3, 1)), negate));
    }
    for (; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
}

KESTREL_AVX2 void unpackInverseAvx2 (double* a, const float* re, const float* im, size_t half) noexcept
{
    size_t k = 0;
    const __m128 negate = _mm_set1_ps (-0.0f);
    for (; k + 4 <= half; k += 4)
    {
        const __m128 r = _mm_loadu_ps (re + k);
        const __m128 i = _mm_xor_ps (_mm_loadu_ps (im + k), negate);
        // Interleaves to r0, i0, r1, i1 from the low halves, then bins 2 and 3 from the high ones.
        _mm256_storeu_pd (a + 2 * k, _mm256_cvtps_pd (_mm_unpacklo_ps (r, i)));
        _mm256_storeu_pd (a + 2 * k + 4, _mm256_cvtps_pd (_mm_unpackhi_ps (r, i)));
    }
    for (; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
}

KESTREL_AVX2 void widenAvx2 (const float* in, double* a, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        a[i] = (double) in[i];
}

KESTREL_AVX2 void narrowAvx2 (const double* a, float* out, size_t n, double scale) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = (float) (a[i] * scale);
}

// Splits the pairs into two arrays and negates the imaginary parts, because the passes sum with
// +sin where the usual forward transform has -sin. Slot 0 carries the Nyquist term as its second
// value, so im[0] means nothing until forward() replaces it.
void packForward (const double* a, float* re, float* im, size_t half) noexcept
{
    if (useAvx2)
        return packForwardAvx2 (a, re, im, half);
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
}

// The reverse change of layout, with the same negation. a[1] gets -im[0] until inverse() puts the
// Nyquist term there.
void unpackInverse (double* a, const float* re, const float* im, size_t half) noexcept
{
    if (useAvx2)
        return unpackInverseAvx2 (a, re, im, half);
    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
}

void widen (const float* in, double* a, size_t n) noexcept
{
    if (useAvx2)
        return widenAvx2 (in, a, n);
    for (size_t i = 0; i < n; ++i)
        a[i] = (double) in[i];
}

void narrow (const double* a, float* out, size_t n, double scale) noexcept
{
    if (useAvx2)
        return narrowAvx2 (a, out, n, scale);
    for (size_t i = 0; i < n; ++i)
        out[i] = (float) (a[i] * scale);
}
#else
void cftfsubFast (int n, double* a, const double* w) noexcept { cftfsub (n, a, w); }
void cftbsubFast (int n, double* a, const double* w) noexcept { cftbsub (n, a, w); }
void rftfsubFast (int n, double* a, int nc, const double* c) noexcept { rftfsub (n, a, nc, c); }
void rftbsubFast (int n, double* a, int nc, const double* c) noexcept { rftbsub (n, a, nc, c); }

void packForward (const double* a, float* re, float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
}

void unpackInverse (double* a, const float* re, const float* im, size_t half) noexcept
{
    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
}

void widen (const float* in, double* a, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        a[i] = (double) in[i];
}

void narrow (const double* a, float* out, size_t n, double scale) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = (float) (a[i] * scale);
}
#endif

// The tables are built by init(), so the size checks that open Ooura's rdft never fire here.
void rdft (int n, int isgn, double* a, int* ip, double* w) noexcept
{
    // ip starts with the table lengths nw and nc, followed by room for bitrv2; w holds the
    // twiddles, then the split factors. In the spectrum a[0] is DC and a[1] Nyquist, both real,
    // and the other bins lie as pairs.
    int nw = ip[0];
    if (n > (nw << 2))
    {
        nw = n >> 2;
        makewt (nw, ip, w);
    }
    int nc = ip[1];
    if (n > (nc << 2))
    {
        nc = n >> 2;
        makect (nc, ip, w + nw);
    }
    if (isgn >= 0)
    {
        if (n > 4)
        {
            bitrv2 (n, ip + 2, a);
            cftfsubFast (n, a, w);
            rftfsubFast (n, a, nc, w + nw);
        }
        else if (n == 4)
        {
            cftfsub (n, a, w);
        }
        // Slot 0 now holds the sum of the even samples and that of the odd ones; their sum is DC,
        // their difference Nyquist. Samples 1, 2, 3, 4 give 4 and 6, then 10 and -2.
        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        // Recovers the two sums: 10 and -2 give 6, then 4. The next line relies on the new a[1].
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
        {
            rftbsubFast (n, a, nc, w + nw);
            bitrv2 (n, ip + 2, a);
            cftbsubFast (n, a, w);
        }
        else if (n == 4)
        {
            // Two complex values need one sum and one difference, the same in both directions, so
            // the forward routine serves here too.
            cftfsub (n, a, w);
        }
    }
}

} // namespace

namespace kestrel::details
{

// Builds the tables and buffers for a power of two from 2 up; the transforms themselves don't
// allocate. Asking for the current size again keeps everything. The assert checks n in debug
// builds alone.
void OouraFFT::init (size_t n)
{
    assert (n >= 2 && (n & (n - 1)) == 0);
    if (n == size)
        return;

    // Two lengths, then the offsets of bitrv2, which needs at most sqrt(n) / 2 entries.
    ip.assign (2 + (size_t) std::sqrt ((double) n), 0);
    w.assign (n / 2, 0.0);
    work.assign (n, 0.0);
    size = n;

    const auto quarter = (int) (n / 4);
    // makewt resets ip[1], so makect has to follow it. Each table gets n / 4 doubles of w.
    makewt (quarter, ip.data(), w.data());
    makect (quarter, ip.data(), w.data() + quarter);

    // Where bitrv2 takes each complex value from: run it once on the indices themselves.
    reversed.assign (n / 2, 0);
    permuted.assign (n, 0.0);
    if (n > 4)
    {
        // bitrv2 rewrites the entries from index 2 on; working on a copy leaves ip as it was.
        std::vector<int> scratchIp (ip);
        for (size_t c = 0; c < n / 2; ++c)
            permuted[2 * c] = permuted[2 * c + 1] = (double) c;
        bitrv2 ((int) n, scratchIp.data() + 2, permuted.data());
        // Each slot carried its own number, so slot c now tells where its value came from. For n =
        // 16 this reads 0, 4, 2, 6, 1, 5, 3, 7. The order is its own inverse and serves both
        // directions.
        for (size_t c = 0; c < n / 2; ++c)
            reversed[c] = (int) permuted[2 * c];
        std::fill (permuted.begin(), permuted.end(), 0.0);
    }
}

// Writes n / 2 + 1 unscaled bins to re and im. The input is copied to work in full before the
// first of them is written. Samples 1, 2, 3, 4 give re 10, -2, -2 and im 0, 2, 0.
void OouraFFT::forward (const float* input, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    double* a = work.data();
    const int n = (int) size;
    if (n > 4)
    {
        // rdft's forward path, its bit reversal done as a gathering copy
        for (int c = 0; c < n / 2; ++c)
        {
            const auto from = (size_t) (2 * reversed[(size_t) c]);
            a[2 * c] = (double) input[from];
            a[2 * c + 1] = (double) input[from + 1];
        }
        const int nw = ip[0], nc = ip[1];
        cftfsubFast (n, a, w.data());
        rftfsubFast (n, a, nc, w.data() + nw);
        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        widen (input, a, size);
        rdft (n, +1, a, ip.data(), w.data());
    }

    const size_t half = size / 2;
    // This leaves the negated Nyquist term in im[0], so the end bins have to be set after it.
    packForward (a, re, im, half);
    re[half] = (float) a[1]; // Ooura keeps the Nyquist term in slot 1
    im[0] = 0.0f;
    im[half] = 0.0f;
}

// Turns n / 2 + 1 bins back into n samples, scaled so that forward and then inverse returns the
// input up to rounding. im[0] and im[half] have no effect: one is overwritten, the other isn't
// read.
void OouraFFT::inverse (float* output, const float* re, const float* im) noexcept
{
    if (size == 0)
        return;

    double* a = work.data();
    const size_t half = size / 2;
    unpackInverse (a, re, im, half);
    a[1] = (double) re[half];

    const int n = (int) size;
    if (n > 4)
    {
        // rdft's inverse path, its bit reversal done as a gathering copy
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        const int nw = ip[0], nc = ip[1];
        rftbsubFast (n, a, nc, w.data() + nw);
        // A gathering copy can't write over its own source, so the values move to a second buffer;
        // forward() gathers from the caller's input instead.
        double* b = permuted.data();
        for (int c = 0; c < n / 2; ++c)
        {
            const auto from = (size_t) (2 * reversed[(size_t) c]);
            b[2 * c] = a[from];
            b[2 * c + 1] = a[from + 1];
        }
        cftbsubFast (n, b, w.data());
        narrow (b, output, size, 2.0 / (double) size);
    }
    else
    {
        rdft (n, -1, a, ip.data(), w.data());
        // The passes leave the samples multiplied by n / 2: the bins of 1, 2, 3, 4 come back as 2,
        // 4, 6, 8, and the factor 2 / 4 restores them.
        narrow (a, output, size, 2.0 / (double) size);
    }
}

} // namespace kestrel::details
