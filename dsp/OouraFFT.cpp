#include "dsp/OouraFFT.h"

#include <cassert>
#include <cmath>

// The routines below follow Takuya Ooura's general-purpose FFT package (fft4g, rdft and
// its helpers) step for step; only the wrapper at the end of the file is our own.
namespace
{

void bitrv2 (int n, int* ip, double* a) noexcept
{
    ip[0] = 0;
    int l = n;
    int m = 1;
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
        const double xr = a[j1], xi = a[j1 + 1];
        a[j1] = a[k1];
        a[j1 + 1] = a[k1 + 1];
        a[k1] = xr;
        a[k1 + 1] = xi;
    };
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
                w[nw - j] = y;
                w[nw - j + 1] = x;
            }
            bitrv2 (nw, ip + 2, w);
        }
    }
}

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
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1];
        const double wk2i = w[k1 + 1];
        wk1r = w[k2];
        double wk1i = w[k2 + 1];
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

// The tables are built by init(), so the size checks that open Ooura's rdft never fire here.
void rdft (int n, int isgn, double* a, int* ip, double* w) noexcept
{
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
            cftfsub (n, a, w);
            rftfsub (n, a, nc, w + nw);
        }
        else if (n == 4)
        {
            cftfsub (n, a, w);
        }
        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
        {
            rftbsub (n, a, nc, w + nw);
            bitrv2 (n, ip + 2, a);
            cftbsub (n, a, w);
        }
        else if (n == 4)
        {
            cftfsub (n, a, w);
        }
    }
}

} // namespace

namespace kestrel::details
{

void OouraFFT::init (size_t n)
{
    assert (n >= 2 && (n & (n - 1)) == 0);
    if (n == size)
        return;

    ip.assign (2 + (size_t) std::sqrt ((double) n), 0);
    w.assign (n / 2, 0.0);
    work.assign (n, 0.0);
    size = n;

    const auto quarter = (int) (n / 4);
    makewt (quarter, ip.data(), w.data());
    makect (quarter, ip.data(), w.data() + quarter);
}

void OouraFFT::forward (const float* input, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    double* a = work.data();
    for (size_t i = 0; i < size; ++i)
        a[i] = (double) input[i];

    rdft ((int) size, +1, a, ip.data(), w.data());

    const size_t half = size / 2;
    for (size_t k = 0; k < half; ++k)
    {
        re[k] = (float) a[2 * k];
        im[k] = (float) -a[2 * k + 1];
    }
    re[half] = (float) a[1]; // Ooura keeps the Nyquist term in slot 1
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFT::inverse (float* output, const float* re, const float* im) noexcept
{
    if (size == 0)
        return;

    double* a = work.data();
    const size_t half = size / 2;
    for (size_t k = 0; k < half; ++k)
    {
        a[2 * k] = (double) re[k];
        a[2 * k + 1] = (double) -im[k];
    }
    a[1] = (double) re[half];

    rdft ((int) size, -1, a, ip.data(), w.data());

    const double scale = 2.0 / (double) size;
    for (size_t i = 0; i < size; ++i)
        output[i] = (float) (a[i] * scale);
}

} // namespace kestrel::details
